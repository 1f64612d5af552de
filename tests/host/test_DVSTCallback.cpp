// The host callback, asked by a fixture plug-in from inside its own requests
// (as plug-ins do), from a record no object holds, with no host at all, and
// from a second thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/DVSTHost.h"
#include "host/DVSTHost_Dialogs.h"
#include "platform/ComCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "tests/host/FixtureRecord.h"
#include "tests/host/HostTestSupport.h"

namespace vornel::test {
namespace {

// What the handlers saw.
struct TEvents {
  // Names pile up in the order the handlers ran, while the fields below keep the latest call's
  // arguments. Tests start afresh with Seen = TEvents{}, which keeps the address the events are
  // bound to and also puts PinAnswer back to true.
  std::vector<std::string> Fired;
  TObject* Sender = nullptr;
  std::int32_t A = 0, B = 0;
  float F = 0;
  void* P = nullptr;
  bool PinAnswer = true;
  void Note(const char* what, TObject* sender) {
    Fired.push_back(what);
    Sender = sender;
  }
  void Automate(TObject* s, std::int32_t i, std::int32_t v) { Note("Automate", s), A = i, B = v; }
  void Idle(TObject* s) { Note("Idle", s); }
  void NeedIdle(TObject* s) { Note("NeedIdle", s); }
  void IOChanged(TObject* s) { Note("IOChanged", s); }
  void WantMidi(TObject* s) { Note("WantMidi", s); }
  void OfflineStart(TObject* s) { Note("OfflineStart", s); }
  void OfflineRead(TObject* s, PVstOfflineTask t) { Note("OfflineRead", s), P = t; }
  void OfflineWrite(TObject* s, PVstOfflineTask t) { Note("OfflineWrite", s), P = t; }
  void Pass(TObject* s) { Note("Pass", s); }
  void MetaPass(TObject* s) { Note("MetaPass", s); }
  void Rate(TObject* s, float r) { Note("Rate", s), F = r; }
  void Display(TObject* s) { Note("Display", s); }
  void Begin(TObject* s, std::int32_t i) { Note("Begin", s), A = i; }
  void End(TObject* s, std::int32_t i) { Note("End", s), A = i; }
  // The direction is kept in B as 1 for an input and 0 for an output. The answer comes from
  // PinAnswer, so a test can choose it beforehand.
  bool Pin(TObject* s, std::int32_t pin, bool input) {
    Note("Pin", s), A = pin, B = input;
    return PinAnswer;
  }
  // The event carries no sender, so Sender is left as it was. Answering v + 1 shows that the
  // result came from here and is not the value handed back: 41 becomes 42.
  TVstIntPtr Vendor(std::int32_t op, std::int32_t i, TVstIntPtr v, void* p, float o) {
    Fired.push_back("Vendor");
    A = op, B = i, P = p, F = o;
    return v + 1;
  }
  void Events(TObject* s, PVstEvents e) { Note("Events", s), P = e; }
  // Noted before the raise, so a test can tell a handler that ran and failed from one that was not
  // called.
  void Raise(TObject* s) {
    Note("Raise", s);
    throw Exception("handler failure");
  }
};

// A host with one active object that holds the fixture plug-in, and the object's events bound to
// Seen. Tests ask through Ask() and then compare the answer, what Seen noted and what
// Plug.Requests received in return.
class CallbackTest : public ::testing::Test {
 protected:
  // Item's initialiser uses Host, which works because Host is declared before Item; members are
  // initialised in the order of declaration, whatever the order written here.
  CallbackTest() : Host(new TVstHost(nullptr)), Item(Host->VstPlugIns().Add()) {
    Item->Effect = Plug.Record();
    Item->SetActive(true);
    Item->OnAudioMasterAutomate = TVstAutomateEvent::Bind<&TEvents::Automate>(&Seen);
    Item->OnAudioMasterIdle = TNotifyEvent::Bind<&TEvents::Idle>(&Seen);
    Item->OnAudioMasterNeedIdle = TNotifyEvent::Bind<&TEvents::NeedIdle>(&Seen);
    Item->OnAudioMasterIOChanged = TNotifyEvent::Bind<&TEvents::IOChanged>(&Seen);
    Item->OnAudioMasterWantMidi = TNotifyEvent::Bind<&TEvents::WantMidi>(&Seen);
    Item->OnAudioMasterOfflineStart = TNotifyEvent::Bind<&TEvents::OfflineStart>(&Seen);
    Item->OnAudioMasterOfflineRead = TVstOfflineEvent::Bind<&TEvents::OfflineRead>(&Seen);
    Item->OnAudioMasterOfflineWrite = TVstOfflineEvent::Bind<&TEvents::OfflineWrite>(&Seen);
    Item->OnAudioMasterOfflineGetCurrentPass = TNotifyEvent::Bind<&TEvents::Pass>(&Seen);
    Item->OnAudioMasterOfflineGetCurrentMetaPass = TNotifyEvent::Bind<&TEvents::MetaPass>(&Seen);
    Item->OnAudioMasterSetOutputSampleRate = TVstSampleRateChangedEvent::Bind<&TEvents::Rate>(&Seen);
    Item->OnAudioMasterUpdateDisplay = TNotifyEvent::Bind<&TEvents::Display>(&Seen);
    Item->OnAudioMasterBeginEdit = TVstAutomationNotifyEvent::Bind<&TEvents::Begin>(&Seen);
    Item->OnAudioMasterEndEdit = TVstAutomationNotifyEvent::Bind<&TEvents::End>(&Seen);
    Item->OnAudioMasterPinConnected = TVstPinConnectedEvent::Bind<&TEvents::Pin>(&Seen);
    Item->OnVendorSpecific = TVendorSpecificEvent::Bind<&TEvents::Vendor>(&Seen);
    Item->OnProcessEvents = TVstProcessEventsEvent::Bind<&TEvents::Events>(&Seen);
    // Activating the object sends requests of its own. Dropping them lets the tests count from
    // zero.
    Plug.Requests.clear();
  }
  // The destructor's body runs before the members go, so the host and its object are gone while
  // Plug and Seen, which they point to, still exist.
  ~CallbackTest() override { delete Host; }

  // The plug-in asks while it answers one of the host's requests.
  TVstIntPtr Ask(std::int32_t opcode, std::int32_t index = 0, TVstIntPtr value = 0, void* ptr = nullptr,
                 float opt = 0.0f, PVstEffect asking = nullptr) {
    // A value that no test expects: it survives if the callback is not reached or does not return,
    // so a wanted 0 cannot come about by accident.
    TVstIntPtr answer = -12345;
    PVstEffect effect = asking ? asking : Plug.Record();
    // The callback may send requests back to the plug-in, such as effEditIdle for audioMasterIdle,
    // and those pass through the same hook. Asking on effVendorSpecific alone keeps them from
    // asking again without end. Capturing by reference works because the hook runs while Ask() is
    // still on the stack.
    Plug.OnRequest = [&](const TRequest& r) {
      if (r.opcode == effVendorSpecific) answer = AudioMasterCallback(effect, opcode, index, value, ptr, opt);
    };
    Item->VstDispatch(effVendorSpecific);
    // The hook refers to locals of this call and must not outlast it.
    Plug.OnRequest = nullptr;
    return answer;
  }

  TFixtureRecord Plug;
  // The host's and the object's values the plain requests answer.
  void SetAnswers() {
    // The numbers differ from one another, so an answer taken from the wrong field shows up. Input
    // latency 64 against output latency 128 is an example.
    Host->SetVstVersion(2400);
    Host->NumAutomatableParameters = 12;
    Host->ParameterQuantization = 1000;
    Host->LatencyInput = 64;
    Host->LatencyOutput = 128;
    Host->VendorVersion = 3;
    Host->Language = kVstLangGerman;
    Item->ReplaceOrAccumulate = roa2Accumulate;
    Item->CurrentProcessLevel = cpl4OfflineProcessing;
    Item->AutomationState = as3Write;
  }

  TVstHost* Host;
  TVstPlugIn* Item;
  TEvents Seen;
};

TEST_F(CallbackTest, PlainAnswers) {
  SetAnswers();
  // The block size, like the tempo and sample rate below, is one value for the whole process and
  // not a field of the host, so a test sets what it relies on.
  HostBlockSize.store(333);
  struct Case {
    const char* what;
    std::int32_t opcode;
    TVstIntPtr value;
    TVstIntPtr answer;
  };
  // Quantization depends on the value sent along: -1 answers the host's 1000, 0 answers 0. Some
  // rows also make the host show a box, which the quiet dialog script answers; their texts are
  // compared in EveryRequestByTable.
  const Case cases[] = {
      {"version", audioMasterVersion, 0, 2400},
      {"set time", audioMasterSetTime, 0, 0},
      {"automatable parameters", audioMasterGetNumAutomatableParameters, 0, 12},
      {"quantization for -1", audioMasterGetParameterQuantization, -1, 1000},
      {"quantization for 0", audioMasterGetParameterQuantization, 0, 0},
      {"block size", audioMasterGetBlockSize, 0, 333},
      {"input latency", audioMasterGetInputLatency, 0, 64},
      {"output latency", audioMasterGetOutputLatency, 0, 128},
      {"next plug", audioMasterGetNextPlug, 0, 0},
      {"replace or accumulate", audioMasterWillReplaceOrAccumulate, 0, 2},
      {"process level", audioMasterGetCurrentProcessLevel, 0, 4},
      {"automation state", audioMasterGetAutomationState, 0, 3},
      {"output speakers", audioMasterGetOutputSpeakerArrangement, 0, 0},
      {"vendor version", audioMasterGetVendorVersion, 0, 3},
      {"set icon", audioMasterSetIcon, 0, 0},
      {"language", audioMasterGetLanguage, 0, 2},
      {"close window", audioMasterCloseWindow, 0, 0},
      {"edit file", audioMasterEditFile, 0, 0},
      {"chunk file", audioMasterGetChunkFile, 0, 0},
      {"previous plug", audioMasterGetPreviousPlug, 0, 0},
      {"opcode 5", 5, 0, 0},
      {"input speakers (warning)", audioMasterGetInputSpeakerArrangement, 0, 0},
      {"opcode 50 (warning)", 50, 0, 0},
      {"opcode -1 (warning)", -1, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Ask(c.opcode, 0, c.value), c.answer) << c.what;
  // Seen is not reset inside the loop, so the one check covers all the rows: none of these
  // requests may reach a handler.
  EXPECT_TRUE(Seen.Fired.empty());
}

TEST_F(CallbackTest, TempoAndSampleRateRoundHalvesToEven) {
  struct Case {
    float value;
    TVstIntPtr tempoAnswer;
    TVstIntPtr rateAnswer;
  };
  // The tempo is rounded to a whole number first and then multiplied by 10000: 120.5 goes to the
  // even 120 and answers 1200000, not 1205000, while 121.5 goes to 122 and answers 1220000. The
  // sample rate is rounded the same way without the factor, so 22050.5 answers 22050.
  const Case cases[] = {{120.0f, 1200000, 120}, {120.5f, 1200000, 120}, {121.5f, 1220000, 122},
                        {22050.5f, 220500000, 22050}, {44100.0f, 441000000, 44100}};
  for (const Case& c : cases) {
    HostTempo.store(c.value);
    HostSampleRate.store(c.value);
    // The 999 has no bearing on the answer.
    EXPECT_EQ(Ask(audioMasterTempoAt, 0, 999), c.tempoAnswer) << c.value;
    EXPECT_EQ(Ask(audioMasterGetSampleRate), c.rateAnswer) << c.value;
  }
}

TEST_F(CallbackTest, EventsFireWithTheAskingObjectAndTheirArguments) {
  TVstOfflineTask task;
  TVstEvents events;
  struct Case {
    const char* fired;
    std::int32_t opcode;
    std::int32_t index;
    TVstIntPtr value;
    void* ptr;
    float opt;
  };
  // Requests that fire one event and answer 0. The opt of 0.5 with Automate goes no further, since
  // its handler takes just the index and the value.
  const Case cases[] = {
      {"Automate", audioMasterAutomate, 4, 9, nullptr, 0.5f},
      {"WantMidi", audioMasterWantMidi, 0, 1, nullptr, 0},
      {"Events", audioMasterProcessEvents, 0, 0, &events, 0},
      {"IOChanged", audioMasterIOChanged, 0, 0, nullptr, 0},
      {"OfflineStart", audioMasterOfflineStart, 1, 2, &task, 0},
      {"OfflineRead", audioMasterOfflineRead, 0, 0, &task, 0},
      {"OfflineWrite", audioMasterOfflineWrite, 0, 0, &task, 0},
      {"Pass", audioMasterOfflineGetCurrentPass, 0, 0, nullptr, 0},
      {"MetaPass", audioMasterOfflineGetCurrentMetaPass, 0, 0, nullptr, 0},
      {"Display", audioMasterUpdateDisplay, 0, 0, nullptr, 0},
      {"Begin", audioMasterBeginEdit, 7, 0, nullptr, 0},
      {"End", audioMasterEndEdit, 8, 0, nullptr, 0},
  };
  for (const Case& c : cases) {
    Seen = TEvents{};
    EXPECT_EQ(Ask(c.opcode, c.index, c.value, c.ptr, c.opt), 0) << c.fired;
    // Comparing the whole list catches a second event as well as a missing one.
    ASSERT_EQ(Seen.Fired, std::vector<std::string>{c.fired});
    EXPECT_EQ(Seen.Sender, Item) << c.fired;
  }
  // A second pass looks at the arguments. No reset is needed between the requests, because each
  // one overwrites the field that is checked right after it.
  Seen = TEvents{};
  Ask(audioMasterAutomate, 4, 9, nullptr, 0.5f);
  EXPECT_EQ(Seen.A, 4);
  EXPECT_EQ(Seen.B, 9);
  Ask(audioMasterOfflineRead, 0, 0, &task);
  EXPECT_EQ(Seen.P, &task);
  Ask(audioMasterProcessEvents, 0, 0, &events);
  EXPECT_EQ(Seen.P, &events);
  Ask(audioMasterEndEdit, 8);
  EXPECT_EQ(Seen.A, 8);
}

TEST_F(CallbackTest, PinConnectedAnswersTheInverseOfTheEvent) {
  // The answer is turned round: a handler saying true gives 0 and one saying false gives 1.
  Seen.PinAnswer = true;
  EXPECT_EQ(Ask(audioMasterPinConnected, 1, 0), 0);
  EXPECT_EQ(Seen.A, 1);
  EXPECT_EQ(Seen.B, 1);  // value 0: an input
  Seen.PinAnswer = false;
  EXPECT_EQ(Ask(audioMasterPinConnected, 0, 1), 1);
  EXPECT_EQ(Seen.B, 0);
  // With no handler bound the answer is 0, the same as for a handler that says true.
  Item->OnAudioMasterPinConnected = {};
  EXPECT_EQ(Ask(audioMasterPinConnected, 0, 0), 0);
}

TEST_F(CallbackTest, VendorSpecificPassesEverythingOnAndAnswersTheEvent) {
  int data = 0;
  // The opcode itself arrives as the handler's first argument, followed by index, value, ptr and
  // opt unchanged. The handler adds 1 to the value, hence 42 for 41.
  EXPECT_EQ(Ask(audioMasterVendorSpecific, 5, 41, &data, 0.25f), 42);
  EXPECT_EQ(Seen.A, audioMasterVendorSpecific);
  EXPECT_EQ(Seen.B, 5);
  EXPECT_EQ(Seen.P, &data);
  EXPECT_EQ(Seen.F, 0.25f);
  // Without a handler the answer is a plain 0; the value 41 is not echoed.
  Item->OnVendorSpecific = {};
  EXPECT_EQ(Ask(audioMasterVendorSpecific, 5, 41), 0);
}

TEST_F(CallbackTest, SetOutputSampleRateFiresAndSetsTheHostRateAlsoWithoutAnObject) {
  EXPECT_EQ(Ask(audioMasterSetOutputSampleRate, 0, 0, nullptr, 96000.0f), 0);
  EXPECT_EQ(Seen.F, 96000.0f);
  EXPECT_EQ(HostSampleRate.load(), 96000.0f);
  // A record that no object of the host holds. The request still travels through Plug, but the
  // callback is told that the stranger asks, so the rate changes while no event fires.
  TFixtureRecord stranger;
  Seen = TEvents{};
  EXPECT_EQ(Ask(audioMasterSetOutputSampleRate, 0, 0, nullptr, 48000.0f, stranger.Record()), 0);
  EXPECT_TRUE(Seen.Fired.empty());
  EXPECT_EQ(HostSampleRate.load(), 48000.0f);
  EXPECT_EQ(Ask(audioMasterGetSampleRate), 48000);
}

TEST_F(CallbackTest, IdleRequestsMarkTheObjectAndManageIdleWhenAsked) {
  // The flag and the positive answer give the plug-in an open editor, which the count of two
  // effEditIdle requests further down depends on.
  Plug.Record()->flags |= 1 << effFlagsHasEditor;
  Plug.Answers[effEditOpen] = 1;
  Item->EditOpen(nullptr);
  Plug.Requests.clear();
  EXPECT_EQ(Ask(audioMasterIdle), 0);
  EXPECT_TRUE(Item->NeedsIdle.load());
  EXPECT_EQ(Seen.Fired, std::vector<std::string>{"Idle"});
  EXPECT_EQ(Plug.CountOf(effEditIdle), 0);  // the host does not manage idle
  // From here on the callback sends idle requests back to the plug-in from inside its own request.
  // The count of 2 below belongs to the next Ask() alone, as the first one sent none.
  Host->ManageIdleAutomaticly = true;
  Ask(audioMasterIdle);
  EXPECT_EQ(Plug.CountOf(effEditIdle), 2);  // as the asker, then as an item with an editor
  // Cleared so that the next check shows NeedIdle setting the flag itself and not a leftover of
  // the two Idle requests.
  Item->NeedsIdle.store(false);
  Ask(audioMasterNeedIdle);
  EXPECT_TRUE(Item->NeedsIdle.load());
  EXPECT_EQ(Plug.CountOf(effIdle), 1);
  EXPECT_EQ(Seen.Fired.back(), "NeedIdle");
  Ask(audioMasterCurrentId);
  EXPECT_EQ(Plug.CountOf(effIdentify), 1);
}

TEST_F(CallbackTest, TimeInformationIsTheHostsRecord) {
  // The answer is the address of the host's own record, cast to an integer, so the plug-in reads
  // the host's memory and not a copy.
  EXPECT_EQ(Ask(audioMasterGetTime, 0, 0xFFFF), reinterpret_cast<TVstIntPtr>(Host->VstTimeInfo().Record()));
}

TEST_F(CallbackTest, TextsAreWrittenWithinTheirLimits) {
  Host->VendorString = std::string(100, 'v');
  Host->ProductString = "WinAmp DSP Bridge";
  char buffer[128];
  // Filling with 'x' makes any byte written past the limit visible. Of the 100 letters, 63 land in
  // bytes 0 to 62, the terminator in byte 63, and byte 64 must still be 'x'.
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(Ask(audioMasterGetVendorString, 0, 0, buffer), 0);
  EXPECT_EQ(std::string(buffer), std::string(63, 'v'));
  EXPECT_EQ(buffer[64], 'x');  // nothing past the 64 bytes
  EXPECT_EQ(Ask(audioMasterGetProductString, 0, 0, buffer), 0);
  EXPECT_STREQ(buffer, "WinAmp DSP Bridge");
  // Nil buffers answer 0 and write nothing.
  EXPECT_EQ(Ask(audioMasterGetVendorString), 0);
  EXPECT_EQ(Ask(audioMasterCanDo), 0);
  Host->PlugInDir = "/opt/vst";
  // The directory is answered as an address in the return value, not written into a buffer. The
  // ASSERT stops the test before a null would be read as a string.
  const auto dir = reinterpret_cast<const char*>(Ask(audioMasterGetDirectory));
  ASSERT_NE(dir, nullptr);
  EXPECT_STREQ(dir, "/opt/vst");
}

TEST_F(CallbackTest, CanDoAnswersOneForAMemberOfTheSetAndZeroOtherwise) {
  struct Case {
    const char* text;
    TVstIntPtr answer;
  };
  // The match is exact and heeds case: "sendVstEvents" answers 1, "SendVstEvents" 0. An empty or
  // unknown text answers 0 as well.
  const Case cases[] = {
      {"sendVstEvents", 1},      {"startStopProcess", 1}, {"supplyIdle", 1},   {"supportShell", 0},
      {"shellCategory", 0},      {"SendVstEvents", 0},    {"nothing at all", 0}, {"", 0},
  };
  for (const Case& c : cases) {
    char text[64];
    std::strcpy(text, c.text);
    EXPECT_EQ(Ask(audioMasterCanDo, 0, 0, text), c.answer) << c.text;
  }
  // "supportShell" answered 0 above and answers 1 once the set names it, so the answer follows the
  // host's set and not a fixed list.
  Host->SetCanDos({hcdSupportShell});
  char shell[] = "supportShell";
  EXPECT_EQ(Ask(audioMasterCanDo, 0, 0, shell), 1);
}

TEST_F(CallbackTest, AStrangerGetsHostAnswersButNoObjectsEffects) {
  TFixtureRecord stranger;
  // A value that would show if the callback wrongly fell back on Item when it did not know the
  // asking record.
  Item->ReplaceOrAccumulate = roa1Replace;
  const std::int32_t objectRows[] = {audioMasterAutomate, audioMasterCurrentId,   audioMasterIdle,
                                     audioMasterPinConnected, audioMasterWantMidi, audioMasterProcessEvents,
                                     audioMasterIOChanged, audioMasterNeedIdle, audioMasterSizeWindow,
                                     audioMasterWillReplaceOrAccumulate, audioMasterOfflineStart,
                                     audioMasterVendorSpecific, audioMasterUpdateDisplay, audioMasterBeginEdit,
                                     audioMasterEndEdit};
  // Requests that need an object. They are asked with the stranger's record, so neither Item nor
  // the stranger may notice anything: no event, no idle mark, and no request sent back, although
  // CurrentId and Idle do send some for a known object.
  for (std::int32_t op : objectRows) EXPECT_EQ(Ask(op, 1, 1, nullptr, 0, stranger.Record()), 0) << op;
  EXPECT_TRUE(Seen.Fired.empty());
  EXPECT_FALSE(Item->NeedsIdle.load());
  EXPECT_TRUE(stranger.Requests.empty());
  // The version belongs to the host and needs no object, so a stranger gets it.
  Host->SetVstVersion(2400);
  EXPECT_EQ(Ask(audioMasterVersion, 0, 0, nullptr, 0, stranger.Record()), 2400);
}

TEST_F(CallbackTest, ANilEffectIsTheFirstObjectWithoutOne) {
  TVstPlugIn* empty1 = Host->VstPlugIns().Add();
  TVstPlugIn* empty2 = Host->VstPlugIns().Add();
  TEvents first, second;
  empty1->OnAudioMasterWantMidi = TNotifyEvent::Bind<&TEvents::WantMidi>(&first);
  empty2->OnAudioMasterWantMidi = TNotifyEvent::Bind<&TEvents::WantMidi>(&second);
  // Called directly because Ask() takes a null record to mean Plug's own. Item holds a record and
  // is passed over, empty1 is the first object without one and gets the event, and empty2 is not
  // reached.
  EXPECT_EQ(AudioMasterCallback(nullptr, audioMasterWantMidi, 0, 0, nullptr, 0.0f), 0);
  EXPECT_EQ(first.Fired.size(), 1u);
  EXPECT_EQ(first.Sender, empty1);
  EXPECT_TRUE(second.Fired.empty());
}

TEST_F(CallbackTest, AHandlerThatRaisesMakesTheAnswerZero) {
  Item->OnAudioMasterWantMidi = TNotifyEvent::Bind<&TEvents::Raise>(&Seen);
  // The exception has to end inside the callback. If it got out, the assignment in Ask() would be
  // skipped and no 0 could come back.
  EXPECT_EQ(Ask(audioMasterWantMidi), 0);
  EXPECT_EQ(Seen.Fired, std::vector<std::string>{"Raise"});
}

TEST_F(CallbackTest, SizeWindowWithoutAHostMadeEditorAnswersZero) {
  // No editor has been opened by the host here, so there is no window of its own to resize.
  EXPECT_EQ(Ask(audioMasterSizeWindow, 300, 200), 0);
}

TEST_F(CallbackTest, FileSelectorAnswersForARecordOnly) {
  TVstFileSelect select;
  select.command = 3;
  // The 1 says that the record was dealt with, not that a file was chosen: returnPath is still
  // null afterwards. With no record at all the answer is 0.
  EXPECT_EQ(Ask(audioMasterOpenFileSelector, 0, 0, &select), 1);
  EXPECT_EQ(select.returnPath, nullptr);
  EXPECT_EQ(Ask(audioMasterOpenFileSelector), 0);
  EXPECT_EQ(Ask(audioMasterCloseFileSelector, 0, 0, &select), 0);
  TVstWindow window;
  EXPECT_EQ(Ask(audioMasterOpenWindow, 0, 0, &window), 0);
}

// What a dialog script saw, one word per box or dialog: "warning:<text>",
// "message:<text>", "open:<title>", "save:<title>".
std::vector<std::string> ShownWords(const TDialogScript& script) {
  std::vector<std::string> words;
  for (const TShownDialog& d : script.Shown) {
    switch (d.Kind) {
      case TShownDialog::dkMessage:
        // Any box that is not of type mtWarning is listed as a message.
        words.push_back((d.Type == mtWarning ? "warning:" : "message:") + d.Text);
        break;
      case TShownDialog::dkOpen:
        words.push_back("open:" + d.Title);
        break;
      case TShownDialog::dkSave:
        words.push_back("save:" + d.Title);
        break;
    }
  }
  return words;
}

// Every request 0 to 49 and a few without a case, each asked from inside a
// request of the host: its answer, the events it fired, the boxes it showed
// and what it did to the host, the object or the plug-in.
TEST_F(CallbackTest, EveryRequestByTable) {
  // Boxes are recorded in a script of this test's own, so each row can compare them, and the
  // former script returns when the test ends.
  TScopedDialogScript dialogs;
  // The separator is shared by the process and ends up in the warning texts, so it is fixed to '.'
  // for the table and put back at the end. Otherwise "0.5" could read "0,5".
  const char separator = DecimalSeparator();
  SetDecimalSeparator('.');
  SetAnswers();
  Host->VendorString = "Kestrune";
  Host->ProductString = "WinAmp DSP Bridge";
  Host->PlugInDir = "/opt/vst";
  Host->ManageIdleAutomaticly = true;
  // The plug-in's own editor is open: the idle requests reach it.
  Plug.Record()->flags |= 1 << effFlagsHasEditor;
  Plug.Answers[effEditOpen] = 1;
  Item->EditOpen(nullptr);

  TVstEvents events;
  TVstOfflineTask task;
  int data = 0;
  char text[256];
  char canDo[] = "sendVstEvents";
  TVstWindow window;
  std::strcpy(window.title, "Plug-in window");
  window.width = 200;
  window.height = 100;
  TVstFileType types[2];
  std::strcpy(types[0].name, "Bank");
  std::strcpy(types[0].dosType, "fxb");
  std::strcpy(types[1].name, "Program");
  std::strcpy(types[1].dosType, "fxp");
  TVstFileSelect select;
  std::strcpy(select.title, "Load Bank");
  select.nbFileTypes = 2;
  select.fileTypes = types;
  // Earlier requests may have left windows in the list, so the rows compare against the count at
  // this point and not against zero.
  const std::size_t windowsBefore = PlugInWindows().size();

  // One request and all that may come of it. Answer is a function so that an address, such as that
  // of the host's directory text, is fetched when the row runs; an empty Effect means there is
  // nothing further to check.
  struct Row {
    std::int32_t Opcode;
    std::int32_t Index;
    TVstIntPtr Value;
    void* Ptr;
    float Opt;
    std::function<TVstIntPtr()> Answer;
    std::vector<std::string> Fired;
    std::vector<std::string> Shown;
    std::function<void()> Effect;  // checks what the request did
  };
  auto is = [](TVstIntPtr v) { return [v] { return v; }; };
  // The order of some rows matters. Closing a window comes after opening one and expects it to be
  // still listed, and closing the file selector needs the dialog that the row before it left
  // behind. Requests without a meaning to the host show a warning that lists opcode, index, value
  // and opt.
  const std::vector<Row> rows = {
      {audioMasterAutomate, 4, 9, nullptr, 0.5f, is(0), {"Automate"}, {},
       [&] { EXPECT_EQ(Seen.A, 4); EXPECT_EQ(Seen.B, 9); }},
      {audioMasterVersion, 0, 0, nullptr, 0, is(2400), {}, {}, nullptr},
      {audioMasterCurrentId, 0, 0, nullptr, 0, is(0), {}, {}, [&] { EXPECT_EQ(Plug.CountOf(effIdentify), 1); }},
      {audioMasterIdle, 0, 0, nullptr, 0, is(0), {"Idle"}, {},
       [&] { EXPECT_TRUE(Item->NeedsIdle.load()); EXPECT_EQ(Plug.CountOf(effEditIdle), 2); }},
      {audioMasterPinConnected, 1, 0, nullptr, 0, is(0), {"Pin"}, {},
       [&] { EXPECT_EQ(Seen.A, 1); EXPECT_EQ(Seen.B, 1); }},
      {5, 0, 0, nullptr, 0, is(0), {}, {"warning:Check: 5 - 0 - 0 - 0"}, nullptr},
      {audioMasterWantMidi, 0, 1, nullptr, 0, is(0), {"WantMidi"}, {}, nullptr},
      {audioMasterGetTime, 0, 0xFFFF, nullptr, 0,
       [&] { return reinterpret_cast<TVstIntPtr>(Host->VstTimeInfo().Record()); }, {}, {}, nullptr},
      {audioMasterProcessEvents, 0, 0, &events, 0, is(0), {"Events"}, {}, [&] { EXPECT_EQ(Seen.P, &events); }},
      {audioMasterSetTime, 0, 0, nullptr, 0, is(0), {}, {}, nullptr},
      {audioMasterTempoAt, 0, 4096, nullptr, 0, is(1220000), {}, {}, nullptr},
      {audioMasterGetNumAutomatableParameters, 0, 0, nullptr, 0, is(12), {}, {}, nullptr},
      {audioMasterGetParameterQuantization, 0, -1, nullptr, 0, is(1000), {}, {}, nullptr},
      {audioMasterIOChanged, 0, 0, nullptr, 0, is(0), {"IOChanged"}, {}, nullptr},
      {audioMasterNeedIdle, 0, 0, nullptr, 0, is(0), {"NeedIdle"}, {},
       [&] { EXPECT_TRUE(Item->NeedsIdle.load()); EXPECT_EQ(Plug.CountOf(effIdle), 1); }},
      // The plug-in's own editor is not the host's to resize: the vendor is not even asked.
      {audioMasterSizeWindow, 300, 200, nullptr, 0, is(0), {}, {},
       [&] { EXPECT_EQ(Plug.CountOf(effGetVendorString), 0); }},
      {audioMasterGetSampleRate, 0, 0, nullptr, 0, is(22050), {}, {}, nullptr},
      {audioMasterGetBlockSize, 0, 0, nullptr, 0, is(333), {}, {}, nullptr},
      {audioMasterGetInputLatency, 0, 0, nullptr, 0, is(64), {}, {}, nullptr},
      {audioMasterGetOutputLatency, 0, 0, nullptr, 0, is(128), {}, {}, nullptr},
      {audioMasterGetPreviousPlug, 0, 0, nullptr, 0, is(0), {}, {std::string("message:") + kPreviousPlugMessage},
       nullptr},
      {audioMasterGetNextPlug, 0, 0, nullptr, 0, is(0), {}, {}, nullptr},
      {audioMasterWillReplaceOrAccumulate, 0, 0, nullptr, 0, is(2), {}, {}, nullptr},
      {audioMasterGetCurrentProcessLevel, 0, 0, nullptr, 0, is(4), {}, {}, nullptr},
      {audioMasterGetAutomationState, 0, 0, nullptr, 0, is(3), {}, {}, nullptr},
      {audioMasterOfflineStart, 1, 2, &task, 0, is(0), {"OfflineStart"}, {}, nullptr},
      {audioMasterOfflineRead, 0, 0, &task, 0, is(0), {"OfflineRead"}, {}, [&] { EXPECT_EQ(Seen.P, &task); }},
      {audioMasterOfflineWrite, 0, 0, &task, 0, is(0), {"OfflineWrite"}, {}, [&] { EXPECT_EQ(Seen.P, &task); }},
      {audioMasterOfflineGetCurrentPass, 0, 0, nullptr, 0, is(0), {"Pass"}, {}, nullptr},
      {audioMasterOfflineGetCurrentMetaPass, 0, 0, nullptr, 0, is(0), {"MetaPass"}, {}, nullptr},
      {audioMasterSetOutputSampleRate, 0, 0, nullptr, 96000.0f, is(0), {"Rate"}, {},
       [&] { EXPECT_EQ(Seen.F, 96000.0f); EXPECT_EQ(HostSampleRate.load(), 96000.0f); }},
      {audioMasterGetOutputSpeakerArrangement, 0, 0, nullptr, 0, is(0), {}, {}, nullptr},
      {audioMasterGetVendorString, 0, 0, text, 0, is(0), {}, {}, [&] { EXPECT_STREQ(text, "Kestrune"); }},
      {audioMasterGetProductString, 0, 0, text, 0, is(0), {}, {}, [&] { EXPECT_STREQ(text, "WinAmp DSP Bridge"); }},
      {audioMasterGetVendorVersion, 0, 0, nullptr, 0, is(3), {}, {}, nullptr},
      {audioMasterVendorSpecific, 5, 41, &data, 0.25f, is(42), {"Vendor"}, {},
       [&] { EXPECT_EQ(Seen.B, 5); EXPECT_EQ(Seen.P, &data); }},
      {audioMasterSetIcon, 0, 0, nullptr, 0, is(0), {}, {}, nullptr},
      {audioMasterCanDo, 0, 0, canDo, 0, is(1), {}, {}, nullptr},
      {audioMasterGetLanguage, 0, 0, nullptr, 0, is(2), {}, {}, nullptr},
      {audioMasterOpenWindow, 0, 0, &window, 0, is(0), {}, {std::string("message:") + kOpenWindowMessage},
       [&] {
         // A failed ASSERT inside a lambda leaves the lambda alone, so back() is not called on a
         // list of the wrong length and the remaining rows still run.
         ASSERT_EQ(PlugInWindows().size(), windowsBefore + 1);
         TForm* form = PlugInWindows().back();
         EXPECT_EQ(form->Owner(), Host);
         EXPECT_EQ(form->Caption(), "Plug-in window");
         // The window is made but not shown.
         EXPECT_FALSE(form->Visible());
       }},
      {audioMasterCloseWindow, 0, 0, &window, 0, is(0), {}, {},
       [&] { EXPECT_EQ(PlugInWindows().size(), windowsBefore + 1); }},  // the window stays
      {audioMasterGetDirectory, 0, 0, nullptr, 0, [&] { return reinterpret_cast<TVstIntPtr>(Host->PlugInDir.c_str()); },
       {}, {}, nullptr},
      {audioMasterUpdateDisplay, 0, 0, nullptr, 0, is(0), {"Display"}, {}, nullptr},
      {audioMasterBeginEdit, 7, 0, nullptr, 0, is(0), {"Begin"}, {}, [&] { EXPECT_EQ(Seen.A, 7); }},
      {audioMasterEndEdit, 8, 0, nullptr, 0, is(0), {"End"}, {}, [&] { EXPECT_EQ(Seen.A, 8); }},
      {audioMasterOpenFileSelector, 0, 0, &select, 0, is(1), {}, {"open:Load Bank"},
       [&] {
         ASSERT_NE(FileSelectorDialog(), nullptr);
         // Each file type adds "name (*.ext)|*.ext|", so "Bank" with "fxb" becomes "Bank
         // (*.fxb)|*.fxb|", and the bar after the last type stays.
         EXPECT_EQ(FileSelectorDialog()->Filter, "Bank (*.fxb)|*.fxb|Program (*.fxp)|*.fxp|");
         ASSERT_NE(select.returnPath, nullptr);
         EXPECT_STREQ(select.returnPath, "/banks/one.fxb");
         // The length of "/banks/one.fxb" without its terminator.
         EXPECT_EQ(select.sizeReturnPath, 14);
       }},
      {audioMasterCloseFileSelector, 0, 0, &select, 0, is(0), {}, {},
       [&] { EXPECT_EQ(FileSelectorDialog(), nullptr); }},
      {audioMasterEditFile, 0, 0, nullptr, 0, is(0), {}, {}, nullptr},
      {audioMasterGetChunkFile, 0, 0, nullptr, 0, is(0), {}, {}, nullptr},
      {audioMasterGetInputSpeakerArrangement, 0, 0, nullptr, 0, is(0), {}, {"warning:Check: 49 - 0 - 0 - 0"},
       nullptr},
      {50, -3, 7, nullptr, 0.5f, is(0), {}, {"warning:Check: 50 - -3 - 7 - 0.5"}, nullptr},
      {-1, 0, 0, nullptr, -1.5f, is(0), {}, {"warning:Check: -1 - 0 - 0 - -1.5"}, nullptr},
      {1000, 1, 2, nullptr, 1048576.0f, is(0), {}, {"warning:Check: 1000 - 1 - 2 - 1048576"}, nullptr},
  };
  std::set<std::int32_t> covered;
  for (const Row& row : rows) {
    // Adds the opcode to the message of any failure in this row, including those inside the row's
    // Effect.
    SCOPED_TRACE("opcode " + std::to_string(row.Opcode));
    covered.insert(row.Opcode);
    // Everything a former row may have changed is put back first. The row that sets the output
    // rate, for instance, leaves 96000 in HostSampleRate, and an idle request leaves NeedsIdle
    // set; without the reset a later check could pass or fail because of its neighbour.
    Seen = TEvents{};
    dialogs.Script.Shown.clear();
    dialogs.Script.FileAnswers = {std::string("/banks/one.fxb")};
    Plug.Requests.clear();
    Item->NeedsIdle.store(false);
    HostBlockSize.store(333);
    HostTempo.store(121.5f);
    HostSampleRate.store(22050.5f);
    // Wipes the text of the row before, so each string found in the buffer was written by the
    // row's own request.
    std::memset(text, 'x', sizeof text);
    const TVstIntPtr expected = row.Answer();
    EXPECT_EQ(Ask(row.Opcode, row.Index, row.Value, row.Ptr, row.Opt), expected);
    EXPECT_EQ(Seen.Fired, row.Fired);
    if (!row.Fired.empty()) {
      // The vendor handler is given no sender and leaves Sender null, so its row is let through by
      // name.
      EXPECT_TRUE(Seen.Sender == Item || row.Fired[0] == "Vendor");
    }
    EXPECT_EQ(ShownWords(dialogs.Script), row.Shown);
    // Comes last because these checks read what the request left in Seen, in Plug and in the host.
    if (row.Effect) row.Effect();
  }
  // Makes sure the table keeps a row for each opcode from 0 to 49. The rows for 50, -1 and 1000
  // are extras and are not demanded here.
  for (std::int32_t op = 0; op <= 49; ++op) EXPECT_EQ(covered.count(op), 1u) << "no row for " << op;
  SetDecimalSeparator(separator);
}

TEST(CallbackWarning, TextNamesTheRequest) {
  // The text follows the process-wide separator, so with a comma 0.5 reads "0,5", while a whole
  // number is written without decimals. The saved separator goes back at the end for the tests
  // that follow.
  const char saved = DecimalSeparator();
  SetDecimalSeparator(',');
  EXPECT_EQ(WarningBoxText(5, 0, 0, 0.0f), "Check: 5 - 0 - 0 - 0");
  EXPECT_EQ(WarningBoxText(49, 0, 0, 0.0f), "Check: 49 - 0 - 0 - 0");
  EXPECT_EQ(WarningBoxText(50, -3, 7, 0.5f), "Check: 50 - -3 - 7 - 0,5");
  SetDecimalSeparator(saved);
}

TEST(CallbackWithoutHost, EveryAnswerIsZero) {
  TScopedDialogScript dialogs;
  TFixtureRecord plug;
  {
    // The host lives in an inner block so that its destructor runs before the questions start. The
    // plug-in is declared outside and is still there to be named as the asker.
    TVstHost host(nullptr);
    host.VstPlugIns().Add()->Effect = plug.Record();
  }  // destroyed: no current host
  ASSERT_EQ(CurrentVstHost.load(), nullptr);
  // Values other than zero are planted on purpose: a callback that reported them without a host
  // would not answer 0.
  HostVstVersion.store(2400);
  HostSampleRate.store(44100.0f);
  // Every request gets a record or a buffer where it reads one.
  char text[256] = "sendVstEvents";
  TVstFileSelect select;
  TVstWindow window;
  // Runs from one below the known requests to one above them, and asks twice each time, once with
  // no record and once with the plug-in's.
  for (std::int32_t op = -1; op <= 50; ++op) {
    // Requests that write a text would write it here, and the check after the loop finds the
    // buffer unchanged.
    void* ptr = text;
    if (op == audioMasterOpenFileSelector || op == audioMasterCloseFileSelector) ptr = &select;
    if (op == audioMasterOpenWindow) ptr = &window;
    // The cast gives both elements the same type, without which the braced list has no type to
    // deduce.
    for (PVstEffect effect : {static_cast<PVstEffect>(nullptr), plug.Record()})
      EXPECT_EQ(AudioMasterCallback(effect, op, 1, -1, ptr, 48000.0f), 0) << op;
  }
  EXPECT_STREQ(text, "sendVstEvents");  // no text written
  // The loop sent 48000 along with the request that sets the output rate, so 44100 shows that it
  // was ignored.
  EXPECT_EQ(HostSampleRate.load(), 44100.0f);
  EXPECT_TRUE(dialogs.Script.Shown.empty());
  EXPECT_TRUE(plug.Requests.empty());
  EXPECT_EQ(HostCallback, &AudioMasterCallback);
}

// A plug-in's own thread asks while the host's thread changes the host-wide
// values and sends requests: every answer is one the host gave.
TEST(CallbackThreads, ASecondThreadAsksWhileTheHostWorks) {
  TVstHost host(nullptr);
  TFixtureRecord plug;
  TVstPlugIn* item = host.VstPlugIns().Add();
  item->Effect = plug.Record();
  item->SetActive(true);
  // The plug-in's thread decides the end here: it asks for 2000 rounds and then sets stop, while
  // the main thread keeps changing values until it sees that.
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::thread plugInThread([&] {
    for (int i = 0; i < 2000; ++i) {
      const TVstIntPtr rate = AudioMasterCallback(plug.Record(), audioMasterGetSampleRate, 0, 0, nullptr, 0.0f);
      const TVstIntPtr block = AudioMasterCallback(plug.Record(), audioMasterGetBlockSize, 0, 0, nullptr, 0.0f);
      // Both rates are ones the main thread stores, and 48000 is also what this thread sets itself
      // further down. For the block size, 2048 is the host's starting value, seen until the first
      // store of 512 or 256. Anything else counts as bad.
      if (rate != 44100 && rate != 48000) ++bad;
      if (block != 256 && block != 512 && block != 2048) ++bad;
      AudioMasterCallback(plug.Record(), audioMasterNeedIdle, 0, 0, nullptr, 0.0f);
      AudioMasterCallback(plug.Record(), audioMasterSetOutputSampleRate, 0, 0, nullptr, 48000.0f);
    }
    stop.store(true);
  });
  int round = 0;
  while (!stop.load()) {
    // Even rounds store 48000 and 512, odd rounds 44100 and 256, and the tempo runs from 100 to
    // 149 and starts over.
    HostSampleRate.store(round % 2 ? 44100.0f : 48000.0f);
    HostBlockSize.store(round % 2 ? 256 : 512);
    host.SetTempo(static_cast<float>(100 + round % 50));
    ++round;
  }
  // Joined before the locals that the thread uses by reference go out of scope, and before the
  // results are read.
  plugInThread.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_TRUE(item->NeedsIdle.load());
}

// The plug-in's processing thread asks what plug-ins ask while processing,
// while the window thread builds, drives and closes the host-made editor and
// the plug-in tells the host of every change from there. Nothing either
// thread touches is written by the other without being atomic (TSan).
struct TAutomation {
  // Both threads fire these events, so the counters have to be atomic.
  std::atomic<int> Changes{0};
  std::atomic<int> Edits{0};
  void Automate(TObject*, std::int32_t, std::int32_t) { ++Changes; }
  void Edit(TObject*, std::int32_t) { ++Edits; }
  void Idle(TObject*) {}
};

TEST(CallbackThreads, TheProcessingThreadAsksWhileTheWindowThreadEdits) {
  TScopedDialogScript dialogs;
  THostWindow window;
  TVstHost host(nullptr);  // sample rate 44100, block size 2048
  host.SetVstVersion(2300);
  TFixtureRecord plug;
  TVstPlugIn* item = host.VstPlugIns().Add();
  item->Effect = plug.Record();
  item->SetActive(true);
  TAutomation seen;
  item->OnAudioMasterAutomate = TVstAutomateEvent::Bind<&TAutomation::Automate>(&seen);
  item->OnAudioMasterBeginEdit = TVstAutomationNotifyEvent::Bind<&TAutomation::Edit>(&seen);
  item->OnAudioMasterIdle = TNotifyEvent::Bind<&TAutomation::Idle>(&seen);
  item->OnAudioMasterNeedIdle = TNotifyEvent::Bind<&TAutomation::Idle>(&seen);
  const PVstEffect effect = plug.Record();
  // Stands for a plug-in that reports each parameter change to its host. An edit in the window
  // thus calls the callback from the window thread, while the other thread is asking too.
  plug.OnSetParameter = [effect](std::int32_t index, float) {
    AudioMasterCallback(effect, audioMasterAutomate, index, 0, nullptr, 0.0f);
  };

  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::atomic<int> rounds{0};
  std::thread processing([&] {
    char canDo[] = "sendVstTimeInfo";
    // Taken once before the loop; the address of the time record must stay the same through all
    // the rounds.
    const auto time = reinterpret_cast<TVstIntPtr>(host.VstTimeInfo().Record());
    // Goes on until the window thread is done and at least 200 rounds are over. If the editing
    // finishes early, the processing thread still does its share.
    while (!stop.load() || rounds.load() < 200) {
      if (AudioMasterCallback(effect, audioMasterGetTime, 0, 0xFFFF, nullptr, 0.0f) != time) ++bad;
      if (AudioMasterCallback(effect, audioMasterGetSampleRate, 0, 0, nullptr, 0.0f) != 44100) ++bad;
      if (AudioMasterCallback(effect, audioMasterGetBlockSize, 0, 0, nullptr, 0.0f) != 2048) ++bad;
      if (AudioMasterCallback(effect, audioMasterCanDo, 0, 0, canDo, 0.0f) != 1) ++bad;
      // Asked with no record on purpose, since the version comes from the host and needs no
      // object.
      if (AudioMasterCallback(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) != 2300) ++bad;
      AudioMasterCallback(effect, audioMasterGetCurrentProcessLevel, 0, 0, nullptr, 0.0f);
      AudioMasterCallback(effect, audioMasterTempoAt, 0, 0, nullptr, 0.0f);
      AudioMasterCallback(effect, audioMasterAutomate, 1, 0, nullptr, 0.5f);
      AudioMasterCallback(effect, audioMasterBeginEdit, 1, 0, nullptr, 0.0f);
      AudioMasterCallback(effect, audioMasterNeedIdle, 0, 0, nullptr, 0.0f);
      AudioMasterCallback(effect, audioMasterIdle, 0, 0, nullptr, 0.0f);
      // Sets the rate the host already has, so the store takes place while the check for 44100
      // above stays true.
      AudioMasterCallback(effect, audioMasterSetOutputSampleRate, 0, 0, nullptr, 44100.0f);
      ++rounds;
    }
  });
  int userChanges = 0;
  for (int round = 0; round < 20; ++round) {
    // Changes between the two styles so that both kinds of editor are built and taken down while
    // the other thread asks. The old style has a track bar and a combo box, the list style a
    // scroll bar, and the names looked up below depend on it.
    item->SetGUIStyle(round % 2 ? gsOld : gsList);
    item->ShowEdit(window.Panel);
    if (round % 2) {
      // The positions depend on the round, 2 in round 1 and 20 in round 19, so the newly built bar
      // is moved to a different place each time.
      UserMoveTrackBar(*dynamic_cast<TTrackBar*>(window.Panel->FindComponent("ParamBar")), round + 1);
      UserSelectItem(*dynamic_cast<TComboBox*>(window.Panel->FindComponent("ParamBox")), 1);
      userChanges += 2;
    } else {
      UserScroll(*dynamic_cast<TScrollBar*>(window.Panel->FindComponent("ParamBar2")), scTrack, 10 * round + 1);
      userChanges += 1;
    }
    item->EditIdle();
    // Closed within the round, so the next ShowEdit() builds its controls anew.
    item->CloseEdit();
  }
  // Must come before join(), or the processing thread would loop on and join() would not return.
  stop.store(true);
  processing.join();
  EXPECT_EQ(bad.load(), 0);
  // Ten odd rounds with two changes and ten even ones with one make 30.
  EXPECT_GE(seen.Changes.load(), userChanges);  // the window thread's, besides the processing thread's
  EXPECT_GT(seen.Edits.load(), 0);
  EXPECT_TRUE(item->NeedsIdle.load());
}

}  // namespace
}  // namespace vornel::test
