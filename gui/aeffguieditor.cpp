/*
 * Connects the VST 2 editor interface to the toolkit's frame. Host requests for size, open, close,
 * idle and keys arrive here and go on to the frame when one exists. Gesture begin and end go back
 * to the effect, but only when it is an AudioEffectX. File selection runs both ways:
 * hostFileDialog turns a toolkit FileSelectRequest into the host's VstFileSelect, and
 * CFileSelector::run turns a VstFileSelect into a request, finds the editor's frame through the
 * effect, and writes the chosen path back.
 */
#include "gui/aeffguieditor.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "gui/fileselector.h"
#include "vst/audioeffectx.h"

// A plain field-by-field copy, with no remapping, so virtual keys and modifiers reach the views
// with the host's numbers.
CKeyCode keyCodeOf(const VstKeyCode& k) {
    CKeyCode key;
    key.character = k.character;
    key.virt = k.virt;
    key.modifier = k.modifier;
    return key;
}

namespace {
// Yields null for an effect that is only an AudioEffect, so callers must test the result before
// using the extended host calls.
AudioEffectX* effectX(AudioEffect* effect) { return dynamic_cast<AudioEffectX*>(effect); }
}  // namespace

AEffGUIEditor::AEffGUIEditor(AudioEffect* e) : AEffEditor(e) {
    // Registering with the effect is what lets CFileSelector::run find this editor later through
    // effect->getEditor().
    if (e) e->setEditor(this);
}

AEffGUIEditor::~AEffGUIEditor() = default;

bool AEffGUIEditor::getRect(ERect** r) {
    // The host receives a pointer to the member itself, so the rectangle must outlive the host's
    // read of it.
    if (!r) return false;
    *r = &rect;
    return true;
}

bool AEffGUIEditor::open(void* ptr) {
    systemWindow = ptr;
    openFlag = true;
    return true;
}

void AEffGUIEditor::close() {
    openFlag = false;
    systemWindow = nullptr;
}

void AEffGUIEditor::idle() {
    // inIdle stops re-entry: if frame->idle leads back here, for example through doIdleStuff, the
    // nested call returns at once and does nothing.
    if (inIdle || !frame) return;
    inIdle = true;
    frame->idle();
    inIdle = false;
}

void AEffGUIEditor::doIdleStuff() { idle(); }

bool AEffGUIEditor::onKeyDown(VstKeyCode& keyCode) {
    if (!frame) return false;
    CKeyCode key = keyCodeOf(keyCode);
    // Only a result of exactly 1 counts as handled; -1, which the text field returns for keys it
    // ignores, tells the host to handle the key itself.
    return frame->onKeyDown(key) == 1;
}

bool AEffGUIEditor::onKeyUp(VstKeyCode& keyCode) {
    if (!frame) return false;
    CKeyCode key = keyCodeOf(keyCode);
    return frame->onKeyUp(key) == 1;
}

bool AEffGUIEditor::setKnobMode(VstInt32 mode) {
    knobMode = mode;
    return true;
}

void AEffGUIEditor::beginEdit(long index) {
    // The long index is narrowed to VstInt32 and the call is dropped for effects without the
    // extended interface, so edits are not bracketed for them.
    if (AudioEffectX* e = effectX(effect)) e->beginEdit((VstInt32)index);
}

void AEffGUIEditor::endEdit(long index) {
    if (AudioEffectX* e = effectX(effect)) e->endEdit((VstInt32)index);
}

uint32_t AEffGUIEditor::getTicks() { return guiTicks(); }

// ---- the file selector of an effect ------------------------------------------

int hostFileDialog(AudioEffectX* effect, FileSelectRequest& request) {
    char canDo[] = "openFileSelector";
    // A return of -1 means the host has no dialog, so the caller can fall back to its own
    // selector.
    if (!effect || !effect->canHostDo(canDo)) return -1;
    // One type per extension (hosts on case-sensitive file systems match them as
    // written), then every file when the request offers it.
    VstFileType types[8];
    std::memset(types, 0, sizeof(types));
    VstInt32 count = 0;
    auto addType = [&](const std::string& name, const std::string& extension) {
        // At most eight types fit; any further extensions, and the all-files entry when the table
        // is full, are dropped without an error.
        if (count >= VstInt32(sizeof types / sizeof types[0])) return;
        VstFileType& t = types[count++];
        std::snprintf(t.name, sizeof t.name, "%s", name.c_str());
        std::snprintf(t.dosType, sizeof t.dosType, "%s", extension.c_str());
        std::snprintf(t.unixType, sizeof t.unixType, "%s", extension.c_str());
    };
    for (const std::string& extension : request.extensions) addType(request.filterName, extension);
    // For example, extensions {"wav","aif"} with allFilesChoice give three entries: the filter
    // name for wav, the filter name for aif, then "All files" with "*". With no extensions, no
    // all-files entry is added and fileTypes stays null.
    if (request.allFilesChoice && count > 0) addType("All files", "*");
    VstFileSelect select;
    std::memset(&select, 0, sizeof(select));
    select.command = request.save ? kVstFileSave : kVstFileLoad;
    select.type = kVstFileType;
    select.nbFileTypes = count;
    select.fileTypes = count ? types : nullptr;
    std::strncpy(select.title, request.title.c_str(), sizeof(select.title) - 1);
    std::string initial = request.initialPath;
    // The local copy supplies the char pointer this field takes and lives until the host returns;
    // an empty path is sent as null.
    select.initialPath = initial.empty() ? nullptr : &initial[0];
    char path[2048] = {0};
    select.returnPath = path;
    // One byte is held back so the zero-filled buffer stays terminated even when the host fills
    // the whole size.
    select.sizeReturnPath = sizeof(path) - 1;
    const bool shown = effect->openFileSelector(&select);
    // An empty returned path counts as cancelled, even when the host showed the dialog.
    const bool chosen = shown && path[0] != 0;
    if (chosen) request.returnPath = path;
    // Close is paired only with a successful open, after the path has been copied out.
    if (shown) effect->closeFileSelector(&select);
    return chosen ? 1 : 0;
}

namespace {

// Asks the host for its own dialog when it says it has one.
class EffectFileHost : public CFileSelectorHost {
public:
    explicit EffectFileHost(AudioEffectX* e) : effect(e) {}
    int hostSelectFile(FileSelectRequest& request) override {
        return hostFileDialog(effect, request);
    }

private:
    AudioEffectX* effect;
};

}  // namespace

CFileSelector::CFileSelector(AudioEffectX* e) : host(new EffectFileHost(e)), effect(e) {
    ownsHost = true;
}

long CFileSelector::run(VstFileSelect* select) {
    if (!select) return 0;
    FileSelectRequest request;
    request.save = select->command == kVstFileSave;
    request.title = select->title;
    if (select->initialPath) request.initialPath = select->initialPath;
    // Only the first type's name becomes the filter name. Each type contributes its unix
    // extension, or its DOS one when that is empty. "*" and ".*" turn on the all-files choice, and
    // a leading dot is stripped, so ".wav" becomes "wav".
    for (VstInt32 i = 0; select->fileTypes && i < select->nbFileTypes; ++i) {
        const VstFileType& t = select->fileTypes[i];
        if (i == 0) request.filterName = t.name;
        const char* ext = t.unixType[0] ? t.unixType : t.dosType;
        if (std::strcmp(ext, "*") == 0 || std::strcmp(ext, ".*") == 0)
            request.allFilesChoice = true;
        else if (ext[0]) request.extensions.push_back(ext[0] == '.' ? ext + 1 : ext);
    }
    // The frame is taken only when the effect's editor is an AEffGUIEditor; otherwise the frame
    // member keeps whatever value it had.
    if (effect)
        if (AEffGUIEditor* editor = dynamic_cast<AEffGUIEditor*>(effect->getEditor()))
            frame = editor->getFrame();
    if (!run(request)) {
        // A cancelled request reports zero paths and leaves returnPath untouched.
        select->nbReturnPath = 0;
        return 0;
    }
    // A caller buffer is filled up to sizeReturnPath - 1 characters and always terminated, so a
    // long path is cut short rather than overflowing.
    if (select->returnPath && select->sizeReturnPath > 0) {
        std::strncpy(select->returnPath, request.returnPath.c_str(),
                     (size_t)select->sizeReturnPath - 1);
        select->returnPath[select->sizeReturnPath - 1] = 0;
    } else {
        // Without a caller buffer, the selector allocates its own, sized to the path plus its
        // terminator, and frees the buffer from the previous call; a pointer taken from an earlier
        // call is then no longer usable.
        delete[] returnBuffer;
        returnBuffer = new char[request.returnPath.size() + 1];
        std::strcpy(returnBuffer, request.returnPath.c_str());
        select->returnPath = returnBuffer;
        select->sizeReturnPath = (VstInt32)request.returnPath.size() + 1;
    }
    select->nbReturnPath = 1;
    return 1;
}
