// The callback's requests that show or size a window: message boxes, the
// window a plug-in asks for, the file selector, and the host-made editor's
// size.
#include "host/DVSTHost_Dialogs.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/SysUtils.h"

namespace vornel {

const char kPreviousPlugMessage[] =
    "A plug-in asked this host for the plug-in before it in the chain, which this host does not provide. "
    "Please tell the maker of this host which plug-in asked.";
const char kOpenWindowMessage[] =
    "A plug-in asked this host to open a window for it. Please tell the maker of this host which plug-in asked.";

namespace {

// The file selector's commands.
constexpr std::int32_t kFileLoad = 0;
constexpr std::int32_t kFileSave = 1;
constexpr std::int32_t kMultipleFilesLoad = 2;

// The window thread's state (see the header). Never destroyed: a host freed
// while static objects are destroyed still finds them. The list lives in
// static storage and gives its elements' storage back whenever it is empty,
// so unloading the library with no plug-in window open leaves nothing on
// the heap.
TOpenDialog*& FileSelector() {
  static TOpenDialog* dialog = nullptr;
  return dialog;
}
std::vector<TForm*>& Windows() {
  alignas(std::vector<TForm*>) static unsigned char storage[sizeof(std::vector<TForm*>)];
  static auto* windows = new (storage) std::vector<TForm*>();
  return *windows;
}

// A text of a plug-in's record: up to its first zero byte, at most Max bytes.
std::string Bounded(const char* text, std::size_t max) { return std::string(text, strnlen(text, max)); }

void ReleaseFileSelector() noexcept {
  TOpenDialog* dialog = std::exchange(FileSelector(), nullptr);
  try {
    Free(dialog);  // the chosen path's text goes with it
  } catch (...) {
  }
}

TVstIntPtr OpenWindow(TVstHost& host, const TVstWindow* window) {
  if (!window) return 0;
  TForm* form = TCustomForm::Create<TForm>(&host);
  Windows().push_back(form);
  form->SetCaption(Bounded(window->title, sizeof window->title));
  form->SetBounds(window->xPos, window->yPos, window->width, window->height);
  if (window->style == 0)
    form->SetBorderStyle(bsSizeToolWin);
  else if (window->style == 1)
    form->SetBorderStyle(bsNone);
  form->SetParentWindow(window->parent);
  // Not shown: the user is asked to report the request instead.
  ShowMessage(kOpenWindowMessage);
  return 0;
}

TVstIntPtr OpenFileSelector(TVstHost& host, TVstFileSelect* select) {
  if (!select || FileSelector()) return 0;
  TOpenDialog* dialog = nullptr;
  switch (select->command) {
    case kFileLoad:
    case kMultipleFilesLoad:  // one file: the dialog selects one
      dialog = new TOpenDialog(&host);
      break;
    case kFileSave:
      dialog = new TSaveDialog(&host);
      break;
    default:
      break;
  }
  if (dialog) {
    FileSelector() = dialog;
    try {
      dialog->SetName("HostDialog");
      dialog->Title = Bounded(select->title, sizeof select->title);
      dialog->InitialDir = select->initialPath ? select->initialPath : "";
      // A count without the array: the request fails and leaves no dialog
      // behind to refuse every later one.
      if (select->nbFileTypes > 0 && !select->fileTypes) throw EInvalidOperation("File types without an array");
      for (std::int32_t i = 0; i < select->nbFileTypes; ++i) {
        const TVstFileType& type = select->fileTypes[i];
        const std::string ext = Bounded(type.dosType, sizeof type.dosType);
        dialog->Filter += Bounded(type.name, sizeof type.name) + " (*." + ext + ")|*." + ext + "|";
      }
      if (dialog->Execute()) {
        // The dialog keeps the text until it is released; the plug-in's own
        // buffer, if it gave one, is not written.
        select->returnPath = dialog->FileName.data();
        select->sizeReturnPath = static_cast<std::int32_t>(dialog->FileName.size());
      }
    } catch (...) {
      ReleaseFileSelector();
      throw;
    }
  }
  if (!select->returnPath) ReleaseFileSelector();
  return 1;
}

TVstIntPtr CloseFileSelector(const TVstFileSelect* select) {
  TOpenDialog* dialog = FileSelector();
  if (!dialog || !select) return 0;
  if (select->command != kFileLoad && select->command != kFileSave && select->command != kMultipleFilesLoad) return 0;
  if (Bounded(select->title, sizeof select->title) != dialog->Title) return 0;
  ReleaseFileSelector();
  return 0;
}

}  // namespace

std::string WarningBoxText(std::int32_t opcode, std::int32_t index, TVstIntPtr value, float opt) {
  return Format("Check: %d - %d - %lld - ", opcode, index, static_cast<long long>(value)) +
         FloatToStr(static_cast<long double>(opt));
}

TVstIntPtr HostDialogRequest(TVstHost& host, TVstPlugIn*, std::int32_t opcode, std::int32_t index, TVstIntPtr value,
                             void* ptr, float opt) {
  switch (opcode) {
    case audioMasterGetPreviousPlug:
      ShowMessage(kPreviousPlugMessage);
      return 0;
    case audioMasterOpenWindow:
      return OpenWindow(host, static_cast<const TVstWindow*>(ptr));
    case audioMasterOpenFileSelector:
      return OpenFileSelector(host, static_cast<TVstFileSelect*>(ptr));
    case audioMasterCloseFileSelector:
      return CloseFileSelector(static_cast<const TVstFileSelect*>(ptr));
    default:
      MessageDlg(WarningBoxText(opcode, index, value, opt), mtWarning, {mbOK});
      return 0;
  }
}

bool SizeEditorParent(TWinControl& parent, std::int32_t width, std::int32_t height) {
  parent.SetClientWidth(width);
  parent.SetClientHeight(height);
  return true;
}

TOpenDialog* FileSelectorDialog() noexcept { return FileSelector(); }

const std::vector<TForm*>& PlugInWindows() noexcept { return Windows(); }

void ForgetHostWindows(const TVstHost& host) noexcept {
  if (FileSelector() && FileSelector()->Owner() == &host) FileSelector() = nullptr;
  auto& forms = Windows();
  forms.erase(std::remove_if(forms.begin(), forms.end(), [&](TForm* f) { return f->Owner() == &host; }),
              forms.end());
  if (forms.empty()) std::vector<TForm*>().swap(forms);
}

}  // namespace vornel
