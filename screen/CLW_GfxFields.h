#pragma once
// Every named view of the screen, in the order the binding looks them up:
// X(field, parent field, layer name, class the controller relies on, group).
// Group 0: every drawing has it. 1: the combined robot/breath button;
// 2: the separate robot and breath buttons, looked up only when the drawing
// has no combined one; 3: the compact layout's "EQ FX" button.
// An empty class means any class will do.

#define LW_GFX_VIEWS(X) \
    X(Overlay, Screen, "Overlay", "", 0) \
    X(Overlay_Title, Overlay, "Title", "CText", 0) \
    X(Overlay_Message, Overlay, "Message", "CText", 0) \
    X(Overlay_Type, Overlay, "Type", "", 0) \
    X(Overlay_Eye, Overlay, "Eye", "", 0) \
    X(Overlay_PresetMode, Overlay, "Preset Mode", "", 0) \
    X(Overlay_LiveHint, Overlay, "Live Hint", "", 0) \
    X(Overlay_Manual, Overlay, "Manual", "CWeb", 0) \
    X(Overlay_Quit, Overlay, "Quit", "", 0) \
    X(Overlay_Stop, Overlay_Quit, "Stop", "", 0) \
    X(Overlay_Cancel, Overlay_Quit, "Cancel", "", 0) \
    X(Overlay_Exit, Overlay_Quit, "Exit", "", 0) \
    X(Top_Panel, Screen, "Top", "", 0) \
    X(Panel_Tapes, Top_Panel, "Tapes", "", 0) \
    X(Panel_Presets, Top_Panel, "Presets", "", 0) \
    X(Panel_AudioMidi, Top_Panel, "Audio Midi", "", 0) \
    X(Panel_Arp, Top_Panel, "Arp", "", 0) \
    X(Panel_Sampler, Top_Panel, "Sampler", "", 0) \
    X(Panel_Equalizer, Top_Panel, "Equalizer", "", 0) \
    X(Panel_Designer, Top_Panel, "Designer", "", 0) \
    X(Side_Left, Top_Panel, "Side Left", "", 0) \
    X(Bottom_Panel, Screen, "Bottom", "", 0) \
    X(Panel_Info, Bottom_Panel, "Info", "", 0) \
    X(Panel_Scale, Bottom_Panel, "Scale", "", 0) \
    X(Panel_Keyboard, Bottom_Panel, "Keyboard", "", 0) \
    X(Panel_Registers, Bottom_Panel, "Registers", "", 0) \
    X(Keyboard_Controls, Bottom_Panel, "Controls", "", 0) \
    X(Scale_Shift, Screen, "Scale Shift", "", 0) \
    X(Pitch_Shift, Screen, "Pitch Shift", "", 0) \
    X(Formant_Shift, Screen, "Formant Shift", "", 0) \
    X(Auto_Clip, Screen, "Auto Clip", "", 0) \
    X(Auto_Pan, Screen, "Auto Pan", "", 0) \
    X(Auto_Gain, Screen, "Auto Gain", "", 0) \
    X(Delay_Loop, Screen, "Delay Loop", "", 0) \
    X(Delay_Time, Screen, "Delay Time", "", 0) \
    X(Delay_Mix, Screen, "Delay Mix", "", 0) \
    X(Chorus_Speed, Screen, "Chorus Speed", "", 0) \
    X(Chorus_NewMix, Screen, "Chorus Mix", "", 0) \
    X(Reverb_Time, Screen, "Reverb Time", "", 0) \
    X(Reverb_Mix, Screen, "Reverb Mix", "", 0) \
    X(Strobo_Slew, Screen, "Strobo Slew", "", 0) \
    X(Mic_Thru, Screen, "Mic Thru", "", 0) \
    X(VocoderMix, Screen, "Vocoder Mix", "", 0) \
    X(Strobo_Sync, Screen, "Strobo Sync", "", 0) \
    X(Delay_Sync, Screen, "Delay Sync", "", 0) \
    X(Menu_RobotBreath, Screen, "Robot Breath", "", 1) \
    X(Menu_Robot, Screen, "Robot", "", 2) \
    X(Menu_Breath, Screen, "Breath", "", 2) \
    X(Menu_Natural, Screen, "Natural", "", 0) \
    X(Menu_Designer, Screen, "Designer", "", 0) \
    X(Menu_Live, Screen, "Live", "", 0) \
    X(Menu_Sampler, Screen, "Sampler", "", 0) \
    X(Transport_Live, Screen, "Pause", "", 0) \
    X(Transport_Repeat, Screen, "Repeat", "", 0) \
    X(Transport_Sampler, Screen, "Transport", "", 0) \
    X(Sampler_Play, Transport_Sampler, "Play", "", 0) \
    X(Sampler_Pause, Transport_Sampler, "Pause", "", 0) \
    X(Sampler_Stop, Transport_Sampler, "Stop", "", 0) \
    X(Menu_Tapes, Screen, "Tapes", "", 0) \
    X(Menu_Record, Screen, "Record", "", 0) \
    X(Menu_Presets, Screen, "Presets", "", 0) \
    X(Menu_EQFX, Screen, "EQ FX", "", 3) \
    X(Menu_Equalizer, Screen, "Equalizer", "", 0) \
    X(Menu_AudioMidi, Screen, "Audio Midi", "", 0) \
    X(Menu_Plus, Screen, "Plus", "", 0) \
    X(Lens_Reflection, Screen, "Lens Reflection", "", 0) \
    X(Lens_Logo, Screen, "Lens Logo", "", 0) \
    X(Text_Top, Screen, "Lens Text Top", "CText", 0) \
    X(Text_Bottom, Screen, "Lens Text Bottom", "CText", 0) \
    X(Eye_Glow, Screen, "Lens Eye Glow", "", 0) \
    X(Eye_Circle, Screen, "Lens Eye Circle", "", 0) \
    X(Eye_Iris, Screen, "Lens Eye Iris", "", 0) \
    X(Octave_Down, Keyboard_Controls, "Min12", "", 0) \
    X(Octave_Up, Keyboard_Controls, "Plus12", "", 0) \
    X(SelectInfo, Keyboard_Controls, "Info", "", 0) \
    X(InfoHint, Keyboard_Controls, "Info Hint", "", 0) \
    X(SelectKeyboard, Keyboard_Controls, "Keyboard", "", 0) \
    X(SelectRegisters, Keyboard_Controls, "Registers", "", 0) \
    X(SelectScale, Keyboard_Controls, "Scale", "", 0) \
    X(PitchMode_Auto, Keyboard_Controls, "Auto", "", 0) \
    X(PitchMode_Pitch, Keyboard_Controls, "Pitch", "", 0) \
    X(PitchMode_R12, Keyboard_Controls, "R12", "", 0) \
    X(Keyboard_Hold, Keyboard_Controls, "Hold", "", 0) \
    X(Keyboard_Mono, Keyboard_Controls, "Mono", "", 0) \
    X(Keyboard_Poly, Keyboard_Controls, "Poly", "", 0) \
    X(Keyboard_Arp, Keyboard_Controls, "Arp", "", 0) \
    X(Info_Rate, Panel_Info, "Rate", "", 0) \
    X(Info_Share, Panel_Info, "Share", "", 0) \
    X(Info_OtherApps, Panel_Info, "Other Apps", "", 0) \
    X(Info_Manual, Panel_Info, "Manual", "", 0) \
    X(Info_Contact, Panel_Info, "Contact", "", 0) \
    X(Info_Version, Panel_Info, "Version", "CText", 0) \
    X(Keys, Panel_Keyboard, "Keys", "CMultiTouch", 0) \
    X(Keyboard_Rank, Panel_Keyboard, "Rank", "", 0) \
    X(Keyboard_RankName, Keyboard_Rank, "Name", "", 0) \
    X(Scale_Min1, Panel_Scale, "Shift Min 1", "", 0) \
    X(Scale_Min7, Panel_Scale, "Shift Min 7", "", 0) \
    X(Scale_Plus1, Panel_Scale, "Shift Plus 1", "", 0) \
    X(Scale_Plus7, Panel_Scale, "Shift Plus 7", "", 0) \
    X(Scale_RankName, Panel_Scale, "Rank|Name", "", 0) \
    X(Equalizer_Sliderset, Panel_Equalizer, "Sliders", "", 0) \
    X(Tape_Library, Panel_Tapes, "Library", "CItemScroller", 0) \
    X(Tape_Name, Panel_Tapes, "Name", "CText", 0) \
    X(Tape_Play, Panel_Tapes, "Play", "", 0) \
    X(Tape_Stop, Panel_Tapes, "Stop", "", 0) \
    X(Tape_More, Panel_Tapes, "More", "", 0) \
    X(Tape_Export, Panel_Tapes, "Export", "", 0) \
    X(Tape_Position, Panel_Tapes, "Position", "", 0) \
    X(Tape_Time, Panel_Tapes, "Time", "CText", 0) \
    X(Tape_Duration, Panel_Tapes, "Duration", "CText", 0) \
    X(Preset_Library, Panel_Presets, "Library", "CItemScroller", 0) \
    X(Preset_Favorites, Panel_Presets, "Favorites", "", 0) \
    X(Presets_Mode, Panel_Presets, "ModeSettings", "", 0) \
    X(Preset_More, Panel_Presets, "More", "", 0) \
    X(Preset_NewImport, Panel_Presets, "New Import", "", 0) \
    X(Curset_Icon, Panel_Presets, "Icon", "", 0) \
    X(Curset_Mode, Panel_Presets, "Mode", "", 0) \
    X(Curset_Name, Panel_Presets, "Name", "CText", 0) \
    X(Curset_Rename, Panel_Presets, "Rename", "", 0) \
    X(Curset_Favorite, Panel_Presets, "Favorite", "", 0) \
    X(Sampler_Library, Panel_Sampler, "Library", "CItemScroller", 0) \
    X(Sampler_Editor, Panel_Sampler, "Editor", "", 0) \
    X(Sampler_ViewLibrary, Panel_Sampler, "View Library", "", 0) \
    X(Sampler_ViewSample, Panel_Sampler, "View Sample", "", 0) \
    X(Sampler_PlayAtLoad, Panel_Sampler, "Play At Load", "", 0) \
    X(Sampler_Name, Panel_Sampler, "Name", "CText", 0) \
    X(Sampler_Rename, Panel_Sampler, "Rename", "", 0) \
    X(Sampler_Zoom, Panel_Sampler, "Zoom", "", 0) \
    X(Sampler_More, Panel_Sampler, "More", "", 0) \
    X(Sampler_RecImport, Panel_Sampler, "Rec Import", "", 0) \
    X(Panel_SampleSettings, Panel_Sampler, "Settings", "", 0) \
    X(Sampler_MiniEditor, Panel_Sampler, "Mini Editor", "", 0) \
    X(Editor_Visualization, Sampler_Editor, "Audio Visualization", "", 0) \
    X(Editor_PlayIndicator, Sampler_Editor, "Play Indicator", "", 0) \
    X(Editor_Start, Sampler_Editor, "Sample Start", "", 0) \
    X(Editor_End, Sampler_Editor, "Sample End", "", 0) \
    X(Editor_LoopStart, Sampler_Editor, "Loop Start", "", 0) \
    X(Editor_LoopEnd, Sampler_Editor, "Loop End", "", 0) \
    X(SampleSettings_LoopHold, Panel_SampleSettings, "Loop Hold", "", 0) \
    X(SampleSettings_StartAtLoop, Panel_SampleSettings, "Start At Loop", "", 0) \
    X(SampleSettings_TriggerPlay, Panel_SampleSettings, "Trigger Play", "", 0) \
    X(SampleSettings_TriggerLoop, Panel_SampleSettings, "Trigger Loop", "", 0) \
    X(SampleSettings_TriggerStop, Panel_SampleSettings, "Trigger Stop", "", 0) \
    X(SampleSettings_Speed, Panel_SampleSettings, "Speed", "", 0) \
    X(SampleSettings_SpeedFactor, Panel_SampleSettings, "Speed Factor", "", 0) \
    X(Arp_GroupKeys, Panel_Arp, "Chord Keyboard", "", 0) \
    X(Arp_GroupRegisters, Panel_Arp, "Chord Registers", "", 0) \
    X(Arp_PatternUp, Panel_Arp, "Pattern U", "", 0) \
    X(Arp_PatternDown, Panel_Arp, "Pattern D", "", 0) \
    X(Arp_PatternUpDown, Panel_Arp, "Pattern UD", "", 0) \
    X(Arp_PatternDownUp, Panel_Arp, "Pattern DU", "", 0) \
    X(Arp_Oct1, Panel_Arp, "Oct 1", "", 0) \
    X(Arp_Oct2, Panel_Arp, "Oct 2", "", 0) \
    X(Arp_Oct3, Panel_Arp, "Oct 3", "", 0) \
    X(Arp_Oct4, Panel_Arp, "Oct 4", "", 0) \
    X(Arp_TriggerNone, Panel_Arp, "Trigger None", "", 0) \
    X(Arp_TriggerFirstKey, Panel_Arp, "Trigger First Key", "", 0) \
    X(Arp_TriggerAnyKey, Panel_Arp, "Trigger Any Key", "", 0) \
    X(Arp_TriggerSample, Panel_Arp, "Trigger Sample", "", 0) \
    X(Arp_Gate, Panel_Arp, "Gate", "", 0) \
    X(Arp_Speed, Panel_Arp, "Speed", "", 0) \
    X(Arp_SpeedMin, Panel_Arp, "Min", "", 0) \
    X(Arp_SpeedPlus, Panel_Arp, "Plus", "", 0) \
    X(Arp_GateValue, Panel_Arp, "Gate Value", "CText", 0) \
    X(Arp_SpeedValue, Panel_Arp, "Speed Value", "CText", 0) \
    X(Arp_Clock, Panel_Arp, "Clock", "", 0) \
    X(Arp_Dot, Arp_Clock, "Dot", "", 0) \
    X(Arp_Logo, Arp_Clock, "Logo", "", 0) \
    X(Arp_Sync, Arp_Clock, "Sync", "", 0) \
    X(Engine_Background, Panel_AudioMidi, "Engine Background", "", 0) \
    X(Engine_Reset, Panel_AudioMidi, "Engine Reset", "", 0) \
    X(Engine_IntroSound, Panel_AudioMidi, "Engine Intro Sound", "", 0) \
    X(Engine_NoiseGate, Panel_AudioMidi, "Engine Noise Gate", "", 0) \
    X(NoiseGate_Knob, Engine_NoiseGate, "Knob", "", 0) \
    X(Engine_NoiseGateAuto, Panel_AudioMidi, "Engine Noise Auto", "", 0) \
    X(Engine_BypassNoiseReduction, Panel_AudioMidi, "Engine Bypass Noise Reduction", "", 0) \
    X(Midi_ChannelChange, Panel_AudioMidi, "Midi Channel Change", "", 0) \
    X(Midi_Channel, Panel_AudioMidi, "Midi Channel", "", 0) \
    X(Midi_SourceChange, Panel_AudioMidi, "Midi Source Change", "", 0) \
    X(Midi_SourceName, Panel_AudioMidi, "Midi Source Name", "CText", 0) \
    X(AudioInput_Icon, Panel_AudioMidi, "Input Icon", "", 0) \
    X(AudioInput_Gain, Panel_AudioMidi, "Input Gain", "", 0) \
    X(AudioInput_Name, Panel_AudioMidi, "Input Name", "CText", 0) \
    X(AudioOutput_Icon, Panel_AudioMidi, "Output Icon", "", 0) \
    X(AudioOutput_Gain, Panel_AudioMidi, "Output Gain", "", 0) \
    X(AudioOutput_Name, Panel_AudioMidi, "Output Name", "CText", 0) \
    X(NoiseGate_VUMeter, Panel_AudioMidi, "Engine VU Meter", "", 0) \
    X(Designer_Sine_Amplitude, Panel_Designer, "Sine Volume", "", 0) \
    X(Designer_Sine_Type, Panel_Designer, "Sine Type", "", 0) \
    X(Designer_Sine_Harmonics, Panel_Designer, "Sine Harmonics", "", 0) \
    X(Designer_Sine_ClipFlat, Panel_Designer, "Sine Clip", "", 0) \
    X(Designer_Trisaw_Amplitude, Panel_Designer, "Trisaw Volume", "", 0) \
    X(Designer_Trisaw_Type, Panel_Designer, "Trisaw Type", "", 0) \
    X(Designer_Trisaw_Skew, Panel_Designer, "Trisaw Skew", "", 0) \
    X(Designer_Trisaw_ClipFlat, Panel_Designer, "Trisaw Clip", "", 0) \
    X(Designer_Square_Amplitude, Panel_Designer, "Square Volume", "", 0) \
    X(Designer_Square_Type, Panel_Designer, "Square Type", "", 0) \
    X(Designer_Square_Smooth, Panel_Designer, "Square Smooth", "", 0) \
    X(Designer_Square_Width, Panel_Designer, "Square Width", "", 0) \
    X(Designer_Noise_Amplitude, Panel_Designer, "Noise Volume", "", 0) \
    X(Designer_Noise_Type, Panel_Designer, "Noise Type", "", 0) \
    X(Designer_Noise_Filter, Panel_Designer, "Noise Filter", "", 0) \
    X(Designer_Noise_ClipFlat, Panel_Designer, "Noise Clip", "", 0) \
    X(Designer_Mix, Panel_Designer, "Mix", "", 0) \
    X(Designer_Mix_Status_Plus, Designer_Mix, "Status +", "", 0) \
    X(Designer_Mix_Status_Max, Designer_Mix, "Status >", "", 0) \
    X(Designer_Mix_Status_Prod, Designer_Mix, "Status X", "", 0) \
    X(Designer_Sync, Panel_Designer, "Sync", "", 0) \
    X(Designer_Phase, Panel_Designer, "Phase", "", 0) \
    X(Designer_Phase_Status, Designer_Phase, "Status", "", 0) \
    X(Designer_DisplayArea, Panel_Designer, "Display Area", "", 0) \
    X(Registers_Reset, Panel_Registers, "Reset", "", 0) \
    X(PresetsMode_PlayMode, Overlay_PresetMode, "Play Mode", "", 0) \
    X(PresetsMode_Keyboard, Overlay_PresetMode, "Keyboard", "", 0) \
    X(PresetsMode_Registers, Overlay_PresetMode, "Registers", "", 0) \
    X(PresetsMode_Scale, Overlay_PresetMode, "Scale", "", 0) \
    X(PresetsMode_Noise, Overlay_PresetMode, "Noise", "", 0)
