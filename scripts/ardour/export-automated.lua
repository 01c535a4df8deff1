-- Run by scripts/ardour-export.sh through Ardour's headless Lua tool: a new
-- session with one mono audio track, the Larkwell Effect on it in the
-- DESIGNER TEST voice (which sounds without input), the delay mix automated
-- from 0 to LW_MIX_AFTER at two seconds, exported to LW_EXPORT_DIR/LW_NAME.wav.
-- One export per run: Ardour 7's tool may crash while it closes a session
-- that exported with a plug-in on a track (its own a-delay as well; clean
-- under valgrind), so the caller trusts the "exported" line and the file.
local dir, out, name = os.getenv("LW_SESSION_DIR"), os.getenv("LW_EXPORT_DIR"), os.getenv("LW_NAME")
local after = tonumber(os.getenv("LW_MIX_AFTER") or "")
assert(dir and out and name and after, "LW_SESSION_DIR, LW_EXPORT_DIR, LW_NAME and LW_MIX_AFTER must be set")

AudioEngine:set_backend("None (Dummy)", "", "")
local s = create_session(dir, "larkwell", 48000)
assert(s, "could not create a session in " .. dir)
local rate = s:nominal_sample_rate()

local track = s:new_audio_track(1, 2, nil, 1, "Voice", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front()
local proc = ARDOUR.LuaAPI.new_plugin(s, "https://larkwell.net/lv2/effect", ARDOUR.PluginType.LV2, "")
assert(not proc:isnil(), "Ardour did not find the Larkwell Effect (is LV2_PATH set?)")
assert(track:add_processor_by_index(proc, 0, nil, true) == 0, "could not insert the plug-in")
proc:activate()

-- set_processor_param counts the control ports (the latency output too);
-- an automation control is named by the port's own index.
local plug = proc:to_insert():plugin(0)
local function index(label)
  local n = 0
  for j = 0, plug:parameter_count() - 1 do
    if plug:parameter_is_control(j) then
      if plug:parameter_is_input(j) and plug:parameter_label(j) == label then return n, j end
      n = n + 1
    end
  end
  error("the plug-in has no parameter " .. label)
end
assert(ARDOUR.LuaAPI.set_processor_param(proc, index("Voice"), 4))
assert(ARDOUR.LuaAPI.set_processor_param(proc, index("Delay Time"), 0.3))
-- The start preset's chorus, reverb and auto gain would blur the step.
for _, label in ipairs({"Chorus Mix", "Reverb Mix", "Auto Gain"}) do
  assert(ARDOUR.LuaAPI.set_processor_param(proc, index(label), 0))
end
print("latency reported to Ardour: " .. proc:signal_latency() .. " frames")

local _, port = index("Delay Mix")
local control = proc:to_automatable():automation_control(Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, port), false)
assert(not control:isnil(), "no automation control for the delay mix")
print("automating " .. control:name())
local list = control:alist()

list:clear_list()
-- A step at two seconds, over 10 ms: Ardour glides between points and
-- merges points that lie closer together.
list:add(Temporal.timepos_t(0), 0, false, false)
list:add(Temporal.timepos_t(2 * rate - rate // 100), 0, false, false)
list:add(Temporal.timepos_t(2 * rate), after, false, false)
control:set_automation_state(ARDOUR.AutoState.Play)
local e = s:simple_export()
e:set_range(0, 4 * rate)
e:set_folder(out)
e:set_name(name)
assert(e:set_preset("75969a1c-3133-4694-864b-a1fa50e43348"), "Ardour has no WAV export preset")
assert(e:run_export(), "the export of " .. name .. " failed")
print("exported " .. name)

close_session()
quit()
