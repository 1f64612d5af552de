// Dialogs: the script both faces answer from, and what they share.
#include "platform/Dialogs.h"

#include "platform/Forms.h"
#include "platform/Settings.h"

namespace vornel {

namespace native {
// Dialogs_win32.cpp / Dialogs_posix.cpp: the system's own dialogs.
int ShowMessageBox(const std::string& title, const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons);
bool RunFileDialog(TOpenDialog& dialog, bool save);
}  // namespace native

namespace {
// Null means real dialogs. The script is borrowed, so whoever sets it must keep it alive until
// another script or nullptr replaces it.
TDialogScript* gScript = nullptr;

// The buttons a box really has, and the result of its first one.
TMsgDlgButtons BoxButtons(TMsgDlgButtons asked) {
  // Yes counts only together with No. A set such as {mbYes, mbCancel} matches neither this test
  // nor the OK/Cancel one and ends up as {mbOK}.
  if (asked.Contains(mbYes) && asked.Contains(mbNo))
    return asked.Contains(mbCancel) ? TMsgDlgButtons{mbYes, mbNo, mbCancel} : TMsgDlgButtons{mbYes, mbNo};
  if (asked.Contains(mbOK) && asked.Contains(mbCancel)) return {mbOK, mbCancel};
  return {mbOK};
}

// Expects a set already reduced by BoxButtons, where mbYes is first whenever it is present and
// mbOK is first otherwise.
int FirstResult(TMsgDlgButtons buttons) { return buttons.Contains(mbYes) ? mrYes : mrOk; }

const char* TypeTitle(TMsgDlgType type) {
  switch (type) {
    case mtWarning: return "Warning";
    case mtError: return "Error";
    case mtInformation: return "Information";
    case mtConfirmation: return "Confirm";
    default: return "";
  }
}

int Box(const std::string& title, const std::string& text, TMsgDlgType type, TMsgDlgButtons asked) {
  // Reduced before the branch, so a script records the same buttons the native box would be given.
  const TMsgDlgButtons buttons = BoxButtons(asked);
  if (gScript) {
    TShownDialog shown;
    shown.Kind = TShownDialog::dkMessage;
    shown.Title = title;
    shown.Text = text;
    shown.Type = type;
    shown.Buttons = buttons;
    // Recorded before an answer is looked for, so a box with no scripted answer still appears in
    // Shown.
    gScript->Shown.push_back(shown);
    if (gScript->MessageAnswers.empty()) return FirstResult(buttons);
    // The answer is passed on as it stands, with no check that the box has a matching button.
    const int answer = gScript->MessageAnswers.front();
    gScript->MessageAnswers.pop_front();
    return answer;
  }
  return native::ShowMessageBox(title, text, type, buttons);
}

bool RunDialog(TOpenDialog& dialog, bool save) {
  // The native dialog updates the dialog object itself; the scripted path below copies its fields
  // into the record first, so FileName there is the name proposed before the answer.
  if (!gScript) return native::RunFileDialog(dialog, save);
  TShownDialog shown;
  shown.Kind = save ? TShownDialog::dkSave : TShownDialog::dkOpen;
  shown.Title = dialog.Title;
  shown.Filter = dialog.Filter;
  shown.InitialDir = dialog.InitialDir;
  shown.FileName = dialog.FileName;
  gScript->Shown.push_back(shown);
  if (gScript->FileAnswers.empty()) return false;
  // Copied, since pop_front destroys the element. A nullopt entry is used up by its dialog, while
  // an empty queue cancels without using anything.
  const std::optional<std::string> answer = gScript->FileAnswers.front();
  gScript->FileAnswers.pop_front();
  // A cancel leaves dialog.FileName as it was.
  if (!answer) return false;
  dialog.FileName = *answer;
  return true;
}
}  // namespace

// Handing back the previous script lets callers nest: set a script, run, then set the returned one
// again.
TDialogScript* SetDialogScript(TDialogScript* script) noexcept {
  TDialogScript* previous = gScript;
  gScript = script;
  return previous;
}

// The result is dropped, but under a script this box still takes the next entry of MessageAnswers,
// so scripted answers must count it.
void ShowMessage(const std::string& text) { Box(Application().Title, text, mtCustom, {mbOK}); }

// The help context is ignored. With mtCustom the title is empty, unlike ShowMessage's.
int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int) {
  return Box(TypeTitle(type), text, type, buttons);
}

const TClassInfo& TOpenDialog::StaticClassInfo() {
  static const TClassInfo info = TClassInfo("TOpenDialog", &TComponent::StaticClassInfo())
                                     .Field("DefaultExt", &TOpenDialog::DefaultExt)
                                     .Field("FileName", &TOpenDialog::FileName)
                                     .Field("Filter", &TOpenDialog::Filter)
                                     .Field("FilterIndex", &TOpenDialog::FilterIndex)
                                     .Field("InitialDir", &TOpenDialog::InitialDir)
                                     .Field("Title", &TOpenDialog::Title)
                                     .SetComponentFactory([](TComponent* owner) -> TComponent* {
                                       return new TOpenDialog(owner);
                                     });
  return info;
}
const TClassInfo& TOpenDialog::ClassInfo() const { return StaticClassInfo(); }

const TClassInfo& TSaveDialog::StaticClassInfo() {
  static const TClassInfo info = TClassInfo("TSaveDialog", &TOpenDialog::StaticClassInfo())
                                     .SetComponentFactory([](TComponent* owner) -> TComponent* {
                                       return new TSaveDialog(owner);
                                     });
  return info;
}
const TClassInfo& TSaveDialog::ClassInfo() const { return StaticClassInfo(); }

bool TOpenDialog::Execute() { return RunDialog(*this, false); }
bool TSaveDialog::Execute() { return RunDialog(*this, true); }

VORNEL_REGISTER_CLASS(TOpenDialog)
VORNEL_REGISTER_CLASS(TSaveDialog)

}  // namespace vornel
