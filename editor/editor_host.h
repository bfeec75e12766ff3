// What the editor asks of the plug-in format it is shown in. The editor reads values
// from the core and changes them only through here, so that each format can tell its
// host in its own way (VST 2 automation, LV2 port writes, CLAP events).
#pragma once
#include "gui/fileselector.h"

namespace kelvoran {

class EditorHost : public CFileSelectorHost {
public:
    // A user's gesture on host parameter `index`: the host records performEdit's values
    // as automation between begin and end, and the value reaches the core.
    virtual void beginEdit(int index) = 0;
    virtual void performEdit(int index, float value) = 0;
    virtual void endEdit(int index) = 0;
    // A control command, or a value the host is not told of as automation (switches,
    // pins, the editor's own tags): straight to the core.
    virtual void sendCommand(int index, float value) = 0;
    // The editor loaded a program (menu, arrows, file, reset): a host that keeps its own
    // copy of the values (LV2 ports) takes them all again.
    virtual void programChanged() {}
    // hostSelectFile (CFileSelectorHost): the host's own file dialog, or -1 when it has
    // none and the editor shows its own.
};

}  // namespace kelvoran
