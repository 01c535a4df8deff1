// The controller's outward services and its side of the shared libraries:
// the screen attaching, the manual, sharing, contact, and the files handed
// to the user.

#include "plugin/CGlobals.h"
#include "plugin/CUnitController.h"
#include "plugin/ExportedFile.h"

namespace lw {

// Only "Presets" and "Samples" are matched; any other key, a misspelled one included, returns the
// Tapes entries.
CPlist& CUnitController::librariesEntries(std::string_view key)
{
    return key == "Presets" ? PresetLibrary.Presets : key == "Samples" ? Samples : Tapes;
}

void CUnitController::SetScreen(CScreenHooks* screen)
{
    // A null screen becomes the silent hooks, so every later m_screen call has an object to reach.
    // The libraries hear of the attach only after m_screen points at the new screen.
    m_screen = screen ? screen : &CScreenHooks::Silent();
    Libraries.ScreenAttached();
}

void CUnitController::globalsContact()
{
    // With no messenger, asking for contact does nothing.
    if (Libraries.Messenger)
        Libraries.Messenger->Send("Contact ", false);
}

void CUnitController::globalsExport(const std::string& file, const std::string& name, const std::string& typeDescription,
    const std::string& anchor, bool move)
{
    ShareExportedFile(*m_screen, file, name, typeDescription, anchor, move);
}

void CUnitController::globalsOpenInfo()
{
    // Inside its own app the info panel opens by setting the bottom panel; under any other host
    // the online manual opens instead.
    if (m_isHostedByOwnApp)
        Settings.Panel_Bottom = FourCC("info");
    else
        globalsOpenManual();
}

void CUnitController::globalsOpenManualAt(const std::string& anchor)
{
    // The domain comes from the "Web" info entry. If that entry is not a string, the built-in
    // domain is used. An anchor "Tapes" ends the URL in "manual.html#Tapes"; an empty anchor adds
    // no fragment.
    const CPlist web = CGlobals::Info("Web", CPlist("larkwell.net"));
    const std::string domain = web.AsString() ? *web.AsString() : "larkwell.net";
    m_screen->OpenURL("https://www." + domain + "/manual.html" + (anchor.empty() ? "" : "#" + anchor),
        "ONLINE MANUAL - " + domain + "/manual.html");
}

void CUnitController::globalsShare()
{
    const CPlist web = CGlobals::Info("Web", CPlist("larkwell.net"));
    // Uses the same domain lookup as the manual but opens the site's root.
    m_screen->OpenURL("https://www." + (web.AsString() ? *web.AsString() : std::string("larkwell.net")), "LINK");
}

void CUnitController::globalsRate()
{
    m_screen->DisplayText("NO APP STORE", "ON THIS SYSTEM", 3, 2.0);
}

void CUnitController::globalsOtherApps()
{
    m_screen->DisplayText("NO APP STORE", "ON THIS SYSTEM", 3, 2.0);
}

void CUnitController::presetsSave()
{
    // Only the Presets library is written here.
    Libraries.Save({"Presets"});
}

} // namespace lw
