/*
 * Runs a file selection for a FileSelectRequest: CFileSelector first offers the request to a host,
 * and a negative answer from it falls back to a modal dialog drawn inside the frame.
 * CFileDialogView lists one folder at a time, folders before files and filtered by the request's
 * extensions, and keeps a name field, a selection and a scroll position. Mouse clicks and keys
 * change that state and call accept or cancel, which set the done flag; runInFrame loops through
 * the frame's modal run until that flag is set. On acceptance the chosen path is written into the
 * request's returnPath and run returns 1, otherwise 0.
 */
#include "gui/fileselector.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "gui/frame.h"

namespace fs = std::filesystem;

namespace {
constexpr long kRowHeight = 16;
// The list shows twelve rows of sixteen pixels, 192 pixels in all; scrolling and clicks both use
// these two numbers.
constexpr long kVisibleRows = 12;
const CColor kPanel = MakeCColor(palette::kDialogBack);
const CColor kTitleBar = MakeCColor(palette::kDialogTitleBar);
const CColor kBorder = kPopupBorderColor;
const CColor kField = kDisplayColor;
const CColor kListBack = MakeCColor(palette::kListBack);
const CColor kText = kPopupTextColor;
const CColor kDimText = MakeCColor(palette::kDimText);
const CColor kFolderText = MakeCColor(palette::kFolderText);
const CColor kSelected = MakeCColor(palette::kSelected);

std::string lower(std::string s) {
    for (char& c : s) c = (char)std::tolower((unsigned char)c);
    return s;
}

// Picks the folder to show first: the initial path if it is a folder, else its parent folder, else
// HOME, else the root.
std::string startFolder(const std::string& initial) {
    std::error_code ec;
    if (!initial.empty()) {
        fs::path p(initial);
        if (fs::is_directory(p, ec)) return fs::absolute(p, ec).string();
        if (p.has_parent_path() && fs::is_directory(p.parent_path(), ec))
            return fs::absolute(p.parent_path(), ec).string();
    }
    if (const char* home = std::getenv("HOME"); home && fs::is_directory(home, ec)) return home;
    return "/";
}

// Draws a filled, outlined push button with a centred bold label; strong picks the accent fill.
void button(CDrawContext* c, const CRect& r, const char* label, bool strong) {
    c->setFillColor(strong ? MakeCColor(palette::kButtonStrong) : MakeCColor(palette::kButton));
    c->drawRect(r, kDrawFilled);
    c->setFrameColor(kBorder);
    c->setLineWidth(1);
    c->drawRect(r, kDrawStroked);
    c->setFontColor(kText);
    c->setFont(kNormalFont, 0, kBoldFace);
    c->drawString(label, r, false, kCenterText);
}
}  // namespace

// ---- the dialog ---------------------------------------------------------------

CFileDialogView::CFileDialogView(const CRect& frameSize, FileSelectRequest& req)
    : CView(frameSize), request(req) {
    // The panel is at most 440 by 340 and centred in the frame; every other rectangle is laid out
    // from its corner.
    const long w = std::min(440L, frameSize.width()), h = std::min(340L, frameSize.height());
    const long left = frameSize.left + (frameSize.width() - w) / 2,
               top = frameSize.top + (frameSize.height() - h) / 2;
    panel = CRect(left, top, left + w, top + h);
    listRect = CRect(left + 10, top + 46, left + w - 28, top + 46 + kVisibleRows * kRowHeight);
    upRect = CRect(listRect.right + 2, listRect.top, listRect.right + 18, listRect.top + 16);
    downRect =
        CRect(listRect.right + 2, listRect.bottom - 16, listRect.right + 18, listRect.bottom);
    nameRect = CRect(left + 60, listRect.bottom + 26, left + w - 10, listRect.bottom + 44);
    okRect = CRect(left + w - 170, top + h - 30, left + w - 95, top + h - 10);
    cancelRect = CRect(left + w - 85, top + h - 30, left + w - 10, top + h - 10);
    typeRect = CRect(left + 10, listRect.bottom + 4, left + w - 10, listRect.bottom + 20);
    enterFolder(startFolder(req.initialPath));
    // A save dialog starts with the file name of a previous return path in the name field.
    if (req.save && !req.returnPath.empty())
        nameText = fs::path(req.returnPath).filename().string();
}

// Extensions compare without regard to case and gain a leading dot when they lack one: "WAV"
// becomes ".wav" and matches "Kick.Wav". No extension list, or the all-files choice, lets every
// file through.
bool CFileDialogView::matches(const std::string& file) const {
    if (request.extensions.empty() || showAll) return true;
    const std::string ext = lower(fs::path(file).extension().string());
    for (const std::string& e : request.extensions) {
        std::string want = lower(e);
        if (!want.empty() && want[0] != '.') want = "." + want;
        if (ext == want) return true;
    }
    return false;
}

void CFileDialogView::toggleAllFiles() {
    if (!request.allFilesChoice || request.extensions.empty()) return;
    showAll = !showAll;
    // Reloading the folder applies the changed filter to the list.
    enterFolder(currentFolder);
}

void CFileDialogView::enterFolder(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::path(path), ec);
    // A path that does not resolve to a folder leaves the current listing and folder as they were.
    if (ec || !fs::is_directory(p, ec)) return;
    std::vector<Item> folders, files;
    fs::directory_iterator it(p, fs::directory_options::skip_permission_denied, ec);
    // An error while iterating ends the loop, keeping the entries read so far.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string n = it->path().filename().string();
        // Entries whose names start with a dot are left out.
        if (n.empty() || n[0] == '.') continue;
        std::error_code e2;
        // An entry whose folder check fails is treated as a file and listed only if it passes the
        // filter.
        if (it->is_directory(e2)) folders.push_back({n, true});
        else if (matches(n)) files.push_back({n, false});
    }
    auto byName = [](const Item& a, const Item& b) { return lower(a.name) < lower(b.name); };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    list.clear();
    // ".." is first in the list except at the root, which has no parent to go to.
    if (p.has_parent_path() && p != p.root_path()) list.push_back({"..", true});
    list.insert(list.end(), folders.begin(), folders.end());
    list.insert(list.end(), files.begin(), files.end());
    currentFolder = p.string();
    // A new listing clears the selection and scrolls to the top, since old row numbers mean
    // nothing in it.
    selected = -1;
    firstRow = 0;
    setDirty();
}

CRect CFileDialogView::rowRect(long i) const {
    // Rows that are scrolled out of view or past the end give an empty rectangle.
    if (i < firstRow || i >= firstRow + kVisibleRows || i >= (long)list.size()) return CRect();
    const long top = listRect.top + (i - firstRow) * kRowHeight;
    return CRect(listRect.left, top, listRect.right, top + kRowHeight);
}

long CFileDialogView::rowOf(const std::string& n) const {
    for (long i = 0; i < (long)list.size(); ++i)
        if (list[i].name == n) return i;
    return -1;
}

void CFileDialogView::scrollTo(long row) {
    if (row < firstRow) firstRow = row;
    if (row >= firstRow + kVisibleRows) firstRow = row - kVisibleRows + 1;
    // Brings the row into view, then clamps so the view never scrolls past the list's end.
    // Example: 20 items, firstRow 0, row 15 gives firstRow 15 - 12 + 1 = 4, and the clamp min(4,
    // 20 - 12) keeps 4. Lists shorter than twelve rows stay at row 0.
    firstRow = std::max(0L, std::min(firstRow, (long)list.size() - kVisibleRows));
}

void CFileDialogView::select(long row) {
    if (row < 0 || row >= (long)list.size()) return;
    selected = row;
    // Selecting a folder leaves the name field alone; only files fill it in.
    if (!list[row].folder) nameText = list[row].name;
    scrollTo(row);
    setDirty();
}

void CFileDialogView::accept() {
    // With an empty name, Enter or OK opens a selected folder and otherwise does nothing.
    if (nameText.empty()) {
        if (selected >= 0 && list[selected].folder)
            enterFolder((fs::path(currentFolder) / list[selected].name).string());
        return;
    }
    fs::path chosen =
        fs::path(nameText).is_absolute() ? fs::path(nameText) : fs::path(currentFolder) / nameText;
    std::error_code ec;
    // A name that names a folder opens that folder and clears the field instead of finishing.
    if (fs::is_directory(chosen, ec)) {
        nameText.clear();
        enterFolder(chosen.string());
        return;
    }
    if (!request.save && !fs::is_regular_file(chosen, ec)) return;  // only existing files load
    // Lexical normalization removes "." and ".." parts from the stored path without touching the
    // file system.
    request.returnPath = chosen.lexically_normal().string();
    accepted = true;
    done = true;
}

void CFileDialogView::cancel() {
    accepted = false;
    done = true;
}

CMouseEventResult CFileDialogView::onMouseDown(CPoint& where, const long& buttons) {
    // The hit tests run in this order and only the first matching area acts.
    if (okRect.pointInside(where)) accept();
    else if (cancelRect.pointInside(where)) cancel();
    else if (typeRect.pointInside(where)) toggleAllFiles();
    else if (upRect.pointInside(where)) {
        // The arrows scroll by half a page, six rows, and the down arrow stops once the last row
        // is at the bottom.
        firstRow = std::max(0L, firstRow - kVisibleRows / 2);
        setDirty();
    } else if (downRect.pointInside(where)) {
        firstRow =
            std::max(0L, std::min(firstRow + kVisibleRows / 2, (long)list.size() - kVisibleRows));
        setDirty();
    } else if (listRect.pointInside(where)) {
        // Example: a click 40 pixels below the list's top with firstRow 3 hits row 3 + 40 / 16 =
        // 5.
        const long row = firstRow + (where.v - listRect.top) / kRowHeight;
        if (row < (long)list.size()) {
            // A folder opens on the first click; a file is chosen on its second.
            const bool again = row == selected;
            if (list[row].folder) enterFolder((fs::path(currentFolder) / list[row].name).string());
            else {
                select(row);
                if (again) accept();
            }
        }
    }
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

long CFileDialogView::onKeyDown(CKeyCode& key) {
    if (key.virt == VKEY_ESCAPE || key.character == 27) cancel();
    else if (key.virt == VKEY_RETURN || key.virt == VKEY_ENTER || key.character == '\r') accept();
    else if (key.virt == VKEY_UP) select(selected <= 0 ? 0 : selected - 1);
    else if (key.virt == VKEY_DOWN) select(selected + 1);
    else if (key.virt == VKEY_BACK || key.character == 8) {
        if (!nameText.empty()) nameText.pop_back();
    } else if (key.virt == 0 && key.character >= 32 && key.character < 127 &&
               key.character != '/') {
        if (nameText.size() < 255) nameText += (char)key.character;
    } else return -1;
    setDirty();
    return 1;
}

void CFileDialogView::draw(CDrawContext* c) {
    // Opaque paint only: the dialog is drawn again over itself.
    c->resetClipRect();
    CRect shadow = panel;
    // The shadow is the panel moved 4 pixels right and down, filled before the panel covers all
    // but its offset strip.
    shadow.offset(4, 4);
    c->setFillColor(MakeCColor(palette::kDialogShade));
    c->drawRect(shadow, kDrawFilled);
    c->setFillColor(kPanel);
    c->drawRect(panel, kDrawFilled);
    c->setLineWidth(1);
    c->setLineStyle(kLineSolid);
    c->setFrameColor(kBorder);
    c->drawRect(panel, kDrawStroked);
    CRect title(panel.left + 1, panel.top + 1, panel.right - 1, panel.top + 22);
    c->setFillColor(kTitleBar);
    c->drawRect(title, kDrawFilled);
    c->setFont(kNormalFont, 0, kBoldFace);
    c->setFontColor(kText);
    CRect titleText = title;
    titleText.inset(8, 0);
    const std::string heading =
        request.title.empty() ? (request.save ? "Save file" : "Load file") : request.title;
    c->drawString(heading.c_str(), titleText, false, kLeftText);

    c->setFont(kNormalFontSmall);
    c->setFontColor(kDimText);
    c->drawString(currentFolder.c_str(),
                  CRect(panel.left + 10, panel.top + 26, panel.right - 10, panel.top + 42), false,
                  kLeftText);

    c->setFillColor(kListBack);
    c->drawRect(listRect, kDrawFilled);
    c->setFrameColor(kBorder);
    c->drawRect(listRect, kDrawStroked);
    c->setFont(kNormalFont);
    // Only rows from firstRow up to twelve rows on, and within the list, are drawn; folders appear
    // in brackets and in their own colour.
    for (long i = firstRow; i < (long)list.size() && i < firstRow + kVisibleRows; ++i) {
        CRect r = rowRect(i);
        if (i == selected) {
            c->setFillColor(kSelected);
            c->drawRect(CRect(r.left + 1, r.top, r.right - 1, r.bottom), kDrawFilled);
        }
        const Item& item = list[i];
        c->setFontColor(item.folder ? kFolderText : kText);
        const std::string label = item.folder ? "[" + item.name + "]" : item.name;
        c->drawString(label.c_str(), CRect(r.left + 6, r.top, r.right - 4, r.bottom), false,
                      kLeftText);
    }
    button(c, upRect, "^", false);
    button(c, downRect, "v", false);

    c->setFont(kNormalFontSmall);
    c->setFontColor(kDimText);
    std::string filter = "Type: ";
    if (request.extensions.empty() || showAll) filter += "all files";
    else {
        filter += request.filterName.empty() ? std::string("files") : request.filterName;
        filter += " (";
        for (size_t i = 0; i < request.extensions.size(); ++i)
            filter += (i ? ", *." : "*.") + request.extensions[i];
        filter += ")";
    }
    if (request.allFilesChoice && !request.extensions.empty()) filter += "  - click to change";
    c->drawString(filter.c_str(), typeRect, false, kLeftText);

    c->setFont(kNormalFont, 0, kBoldFace);
    c->setFontColor(kText);
    c->drawString("Name", CRect(panel.left + 10, nameRect.top, nameRect.left - 4, nameRect.bottom),
                  false, kLeftText);
    c->setFillColor(kField);
    c->drawRect(nameRect, kDrawFilled);
    c->setFont(kNormalFont);
    CRect nameText_ = nameRect;
    nameText_.inset(4, 0);
    c->drawString(nameText.c_str(), nameText_, false, kLeftText);
    // The caret is a vertical line one pixel after the measured width of the typed name.
    const long caretX = nameText_.left + c->getStringWidth(nameText.c_str()) + 1;
    c->setFrameColor(kText);
    c->drawLine(CPoint(caretX, nameRect.top + 3), CPoint(caretX, nameRect.bottom - 4));

    button(c, okRect, request.save ? "Save" : "Load", true);
    button(c, cancelRect, "Cancel", false);
    // The dialog marks itself clean once it has drawn.
    setDirty(false);
}

// ---- the selector -------------------------------------------------------------

CFileSelector::CFileSelector(CFrame* f, CFileSelectorHost* h) : frame(f), host(h) {}

CFileSelector::~CFileSelector() {
    // The host is deleted only when the selector owns it; a host passed in stays with its creator.
    if (ownsHost) delete host;
    delete[] returnBuffer;
}

long CFileSelector::run(FileSelectRequest& request) {
    if (host) {
        const int answer = host->hostSelectFile(request);
        // A negative answer means the host did not handle the request; zero and above are returned
        // as the host's result.
        if (answer >= 0) return answer;
    }
    return runInFrame(request);
}

long CFileSelector::runInFrame(FileSelectRequest& request) {
    // Without a frame there is nowhere to show the dialog, so the selection counts as cancelled.
    if (!frame) return 0;
    CFileDialogView* dialog = new CFileDialogView(frame->getViewSize(), request);
    CView* previous = frame->getModalView();
    frame->setModalView(dialog);
    // The dialog becomes the frame's modal view for the run; a run that ends before the dialog is
    // done counts as cancelled.
    const bool finished = frame->runModal([dialog] { return dialog->isDone(); });
    const bool accepted = finished && dialog->wasAccepted();
    // The previous modal view comes back before the dialog is released, so the frame never keeps a
    // pointer to the released dialog.
    frame->setModalView(previous);
    dialog->forget();
    return accepted ? 1 : 0;
}
