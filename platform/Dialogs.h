// Message boxes and the open and save file dialogs.
//
// Windows shows the system's own (MessageBoxA, GetOpenFileNameA /
// GetSaveFileNameA), modally on the calling thread. Linux has no person to
// ask: a message box is written to stderr and answered with its first
// button, a file dialog is cancelled. While a dialog script is set (tests,
// on both targets) nothing is shown: each box or dialog is recorded and
// answered from the script, so no test waits for a person.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/Classes.h"
#include "platform/Sets.h"

namespace vornel {

enum TMsgDlgType : std::uint8_t { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn : std::uint8_t { mbYes, mbNo, mbOK, mbCancel };
using TMsgDlgButtons = TSet<TMsgDlgBtn, 4>;

// Modal results.
constexpr int mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7;

// [main-thread] A plain message box with an OK button, titled with the
// application's title.
void ShowMessage(const std::string& text);
// [main-thread] A message box of a kind (its icon and title: "Warning",
// "Error", "Information", "Confirm") with the given buttons (OK alone
// unless Yes/No or OK/Cancel are asked for); answers the button's modal result.
int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext = 0);

// The file dialogs. Filter is "name|pattern|name|pattern" with an optional
// closing separator, e.g. "Bank (*.fxb)|*.fxb|".
class TOpenDialog : public TComponent {
 public:
  explicit TOpenDialog(TComponent* owner) : TComponent(owner) {}
  std::string Title;
  std::string InitialDir;
  std::string Filter;
  int FilterIndex = 1;
  std::string DefaultExt;
  std::string FileName;  // the chosen file after Execute answered true
  // [main-thread] Runs the dialog modally; true when the user chose a file.
  virtual bool Execute();

  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();
};

class TSaveDialog : public TOpenDialog {
 public:
  explicit TSaveDialog(TComponent* owner) : TOpenDialog(owner) {}
  bool Execute() override;

  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();
};

// What a dialog showed, as the script records it.
struct TShownDialog {
  enum TKind : std::uint8_t { dkMessage, dkOpen, dkSave };
  TKind Kind = dkMessage;
  std::string Title;
  std::string Text;  // a message box's text
  TMsgDlgType Type = mtCustom;
  TMsgDlgButtons Buttons;
  std::string Filter, InitialDir, FileName;  // a file dialog's
};

struct TDialogScript {
  std::vector<TShownDialog> Shown;
  // Answers, first to last: a message box takes the next modal result (its
  // first button when none is left); a file dialog the next path, nullopt
  // for a cancel (a cancel when none is left).
  std::deque<int> MessageAnswers;
  std::deque<std::optional<std::string>> FileAnswers;
};

// Sets the script (nullptr: none); answers the previous one.
TDialogScript* SetDialogScript(TDialogScript* script) noexcept;

}  // namespace vornel
