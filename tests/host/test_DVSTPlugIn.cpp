// The plug-in object on an attached in-process record: the open sequence,
// the guarded request, closed-object answers, texts, processing pass-through,
// closing and copying.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/DVSTHost.h"
#include "platform/FPU.h"
#include "tests/host/FixtureRecord.h"

namespace vornel::test {
namespace {

class PlugInTest : public ::testing::Test {
 protected:
  PlugInTest() : Host(new TVstHost(nullptr)), Item(Host->VstPlugIns().Add()) {}
  // The body runs before the members are destroyed, so Plug's record still exists while the host
  // and its plug-in objects go.
  ~PlugInTest() override { delete Host; }

  // The record must be in place before activation. Tests that need other flags, answers or an
  // identifier set them on Plug before calling this.
  void Attach() {
    Item->Effect = Plug.Record();
    Item->SetActive(true);
  }

  TFixtureRecord Plug;
  // Declared before Item, whose initialiser already uses it.
  TVstHost* Host;
  TVstPlugIn* Item;
};

TEST_F(PlugInTest, OpenSendsTheSequenceInOrderAndCopiesTheDescription) {
  // Opening sends these two shared host settings to the plug-in, so they are stored before Attach;
  // 48000 and 512 return in the expected steps.
  HostSampleRate.store(48000.0f);
  HostBlockSize.store(512);
  Plug.Answers[effGetVstVersion] = 2400;
  Plug.Answers[effGetPlugCategory] = 0x10A;  // only the low 8 bits count
  // A file name from earlier use, set to show that activating an attached record clears it.
  Item->SetDLLFileName("left over.so");
  Attach();

  struct Step {
    std::int32_t opcode;
    TVstIntPtr value;
    float opt;
    const char* text;
  };
  const Step expected[] = {
      {effOpen, 0, 0.0f, ""},           {effCanDo, 0, 0.0f, "bypass"}, {effSetSampleRate, 0, 48000.0f, ""},
      {effSetBlockSize, 512, 0.0f, ""}, {effSetBypass, 0, 0.0f, ""},  {effGetVstVersion, 0, 0.0f, ""},
      {effGetPlugCategory, 0, 0.0f, ""}, {effMainsChanged, 1, 0.0f, ""},
  };
  // Stops the test when the counts differ, because the loop reads both lists by the same index.
  ASSERT_EQ(Plug.Requests.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    const TRequest& r = Plug.Requests[i];
    EXPECT_EQ(r.opcode, expected[i].opcode);
    EXPECT_EQ(r.index, 0);
    EXPECT_EQ(r.value, expected[i].value);
    EXPECT_EQ(r.opt, expected[i].opt);
    EXPECT_EQ(r.text, expected[i].text);
    // Every request finds the host's control word, all exceptions masked.
    EXPECT_EQ(r.controlWord, HostControlWord);
    // These six bits of the SSE status register mask its exceptions and must all be set; the
    // lowest six, checked next, are the flags of exceptions that have occurred.
    EXPECT_EQ(r.sseStatus & 0x1F80u, 0x1F80u);
    EXPECT_EQ(r.sseStatus & 0x3Fu, 0u);  // no exception flag pending
  }
  EXPECT_TRUE(Item->Active());
  EXPECT_EQ(Item->DLLFileName(), "");  // an attached record has no library
  EXPECT_EQ(Item->uID(), "Test");
  // This and the counts below come from the fields of the record, unlike the version and the
  // category, which were asked for by request.
  EXPECT_EQ(Item->Version(), 5);
  EXPECT_EQ(Item->PluginVstVersion(), 2400);
  EXPECT_EQ(Item->PlugCategory(), kpcShell);
  EXPECT_EQ(Item->numInputs(), 2);
  EXPECT_EQ(Item->numOutputs(), 2);
  EXPECT_EQ(Item->numParams(), 3);
  EXPECT_EQ(Item->numPrograms(), 4);
  EXPECT_EQ(Item->InitialDelay(), 17);
  EXPECT_EQ(Item->EffectOptions(), TEffFlags{effFlagsCanReplacing});
}

TEST_F(PlugInTest, CategoryIsTheLowByteOfTheAnswerInTheVstNumbering) {
  struct Case {
    TVstIntPtr answer;
    TPlugCategory category;
  };
  // 0x10A leaves 0x0A, the shell, and 0x10B leaves 0x0B, the generator; 0x200 leaves 0 and so
  // counts as unknown although the answer is not zero.
  const Case cases[] = {{1, kpcEffect}, {0x10A, kpcShell}, {0x10B, kpcGenerator}, {0x200, kpcUnknown}, {9, kpcOfflineProcess}};
  for (const Case& c : cases) {
    TFixtureRecord plug;
    plug.Answers[effGetPlugCategory] = c.answer;
    Item->Effect = plug.Record();
    Item->SetActive(true);
    EXPECT_EQ(static_cast<int>(Item->PlugCategory()), static_cast<int>(c.category)) << c.answer;
    // Closing also makes Item forget the record, which is needed because plug ends with each pass
    // of the loop.
    Item->SetActive(false);
    EXPECT_EQ(Item->PlugCategory(), kpcUnknown);
  }
}

TEST_F(PlugInTest, UniqueIdentifierKeepsAZeroByteAsACharacter) {
  Plug.Record()->uniqueID = PackFourChars('\0', 'a', 'b', 'c');
  Attach();
  // The length has to be given: built from the literal alone, the string would end at the zero
  // byte and be empty.
  EXPECT_EQ(Item->uID(), std::string("\0abc", 4));
}

TEST_F(PlugInTest, SettingActiveToItsValueSendsNothing) {
  Item->Effect = Plug.Record();
  Item->SetActive(false);
  EXPECT_TRUE(Plug.Requests.empty());
  Item->SetActive(true);
  // Opening has sent its sequence, so the number of requests is remembered and must not grow on
  // the second call.
  const std::size_t opened = Plug.Requests.size();
  Item->SetActive(true);
  EXPECT_EQ(Plug.Requests.size(), opened);
}

TEST_F(PlugInTest, WrongMagicRaisesBeforeAnyRequestAndKeepsTheRecord) {
  Plug.Record()->magic = PackFourChars('B', 'a', 'd', '!');
  Item->Effect = Plug.Record();
  try {
    Item->SetActive(true);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "There is no magic in it... failed!");
  }
  EXPECT_TRUE(Plug.Requests.empty());
  EXPECT_FALSE(Item->Active());
  // The record was attached by the caller and not loaded from a library, so a failed activation
  // leaves it in place; after a failed load from a file Effect is null.
  EXPECT_EQ(Item->Effect, Plug.Record());
}

TEST_F(PlugInTest, CloseSendsEffCloseOnlyAndForgetsTheRecord) {
  Attach();
  // Drops the open sequence, so that the list below holds the closing requests alone.
  Plug.Requests.clear();
  Item->SetActive(false);
  EXPECT_EQ(Plug.Opcodes(), std::vector<std::int32_t>{effClose});  // no effMainsChanged 0 before it
  EXPECT_EQ(Item->Effect, nullptr);
  EXPECT_FALSE(Item->Active());
  EXPECT_EQ(Item->numParams(), 0);
  EXPECT_EQ(Item->Version(), 0);
  EXPECT_EQ(Item->PlugCategory(), kpcUnknown);
  EXPECT_EQ(Item->uID(), "Test");  // kept
}

TEST_F(PlugInTest, ClosingAnInactiveObjectSendsNothingAndKeepsTheRecord) {
  Item->Effect = Plug.Record();
  // Close acts only on an active object. Here it does nothing, so the attached record is not
  // forgotten as it is after a real close.
  Item->Close();
  EXPECT_TRUE(Plug.Requests.empty());
  EXPECT_EQ(Item->Effect, Plug.Record());
}

TEST_F(PlugInTest, DestroyingAnAttachedRecordSendsNothing) {
  Attach();
  Plug.Requests.clear();
  // Deleting Item also takes it out of the host's collection, so the fixture's later delete of
  // Host does not meet it again. The attached record gets no effClose, whereas a plug-in loaded
  // from a library is closed when destroyed.
  delete Item;
  EXPECT_TRUE(Plug.Requests.empty());
  EXPECT_EQ(Host->VstPlugIns().Count(), 0);
}

TEST_F(PlugInTest, ClosedObjectAnswersWithoutSending) {
  Item->Effect = Plug.Record();  // attached, not opened
  std::string name = "kept";
  struct Case {
    const char* what;
    std::int32_t answer;
    std::int32_t expected;
  };
  // The methods are called while this table is built, in the order of its rows; the loop below
  // only compares the stored answers.
  const Case cases[] = {
      {"ProgramNr", Item->GetProgramNr(), -1},
      {"PlugCategory", Item->GetPlugCategory(), -1},
      {"VendorVersion", Item->GetVendorVersion(), -1},
      {"VstVersion", Item->GetVstVersion(), -1},
      {"ShellGetNextPlugin", Item->ShellGetNextPlugin(name), 0},
      {"Idle", Item->Idle(), 0},
      {"EditIdle", Item->EditIdle(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.answer, c.expected) << c.what;
  EXPECT_EQ(name, "kept");
  EXPECT_EQ(Item->GetProgramName(), "");
  EXPECT_EQ(Item->GetParamName(0), "");
  EXPECT_EQ(Item->GetParamLabel(0), "");
  EXPECT_EQ(Item->GetParamDisplay(0), "");
  EXPECT_EQ(Item->GetVendorString(), "");
  EXPECT_EQ(Item->GetProductString(), "");
  Item->SetProgramNr(2);
  Item->SetProgramName("x");
  // Checked last, so it covers the getters, the table and the two setters together.
  EXPECT_TRUE(Plug.Requests.empty());
}

TEST_F(PlugInTest, SetUpRequestsAreSentWhetherOrNotActive) {
  Item->Effect = Plug.Record();
  Plug.Answers[effIdentify] = PackFourChars('N', 'v', 'E', 'f');
  void* data = nullptr;
  Item->SetSampleRate(22050.0);
  Item->SetBlockSize(64);
  Item->MainsChanged(false);
  Item->SetBlockSizeAndSampleRate(128, 96000.0f);
  Item->SetBypass(true);
  Item->CanDo("sendVstEvents");
  EXPECT_EQ(Item->Identify(), PackFourChars('N', 'v', 'E', 'f'));
  Item->GetChunk(data, true);
  Item->SetChunk(nullptr, 0, false);
  // The order matches the calls above, and the checks below use the position in this list as their
  // index.
  const std::vector<std::int32_t> sent{effSetSampleRate, effSetBlockSize, effMainsChanged, effSetBlockSizeAndSampleRate,
                                       effSetBypass,     effCanDo,        effIdentify,     effGetChunk,
                                       effSetChunk};
  EXPECT_EQ(Plug.Opcodes(), sent);
  EXPECT_EQ(Plug.Requests[0].opt, 22050.0f);
  EXPECT_EQ(Plug.Requests[1].value, 64);
  EXPECT_EQ(Plug.Requests[2].value, 0);
  EXPECT_EQ(Plug.Requests[3].value, 128);
  // One request carries both settings: the block size in value and the sample rate in opt.
  EXPECT_EQ(Plug.Requests[3].opt, 96000.0f);
  EXPECT_EQ(Plug.Requests[4].value, 1);
  EXPECT_EQ(Plug.Requests[5].text, "sendVstEvents");
  EXPECT_EQ(Plug.Requests[7].index, 1);  // a preset's chunk
  EXPECT_EQ(Plug.Requests[8].index, 0);  // a bank's
}

TEST_F(PlugInTest, WithoutAnEffectEveryRequestAnswersZero) {
  // Not null at the start and never read through, so the check below shows that GetChunk clears
  // the address even without a plug-in to ask.
  void* data = reinterpret_cast<void*>(1);
  EXPECT_EQ(Item->VstDispatch(effGetVstVersion), 0);
  EXPECT_EQ(Item->Identify(), 0);
  EXPECT_EQ(Item->GetChunk(data, false), 0);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(Item->SetBlockSize(10), 0);
  EXPECT_EQ(Item->GetParameter(0), 0.0f);
  Item->SetParameter(0, 0.5f);
  float sample = 1.0f;
  float* channel[] = {&sample};
  Item->ProcessReplacing(channel, channel, 1);
  // With no effect nothing is processed, and the buffer keeps its sample instead of being
  // silenced.
  EXPECT_EQ(sample, 1.0f);
  EXPECT_TRUE(Item->EffectOptions().Empty());
  EXPECT_EQ(Item->InitialDelay(), 0);
}

TEST_F(PlugInTest, AFailingDispatcherAnswersZeroAndTheNextRequestFindsTheControlWord) {
  Attach();
  Plug.Throw = true;
  // An answer is ready, yet while the dispatcher raises, the host must give 0 and not this 7.
  Plug.Answers[effGetVendorVersion] = 7;
  EXPECT_EQ(Item->GetVendorVersion(), 0);
  // A plug-in that left the floating-point unit in another state.
  Set8087CW(0x027F);
  Plug.Throw = false;
  EXPECT_EQ(Item->GetVendorVersion(), 7);
  // The fixture notes the control word each request arrives with, so this shows that the host sets
  // it again before a request and not just once at the start.
  EXPECT_EQ(Plug.Last(effGetVendorVersion)->controlWord, HostControlWord);
}

TEST_F(PlugInTest, TextsAreTakenByEachRequestsRule) {
  Attach();
  struct Case {
    const char* what;
    std::int32_t opcode;
    TVstIntPtr answer;
    std::string written;
    std::string expected;
  };
  // For a parameter's name, label and display an answer of 0 means that the text counts, and 1
  // drops it. Vendor and product follow the opposite rule: 1 accepts the text and 0 drops it.
  const Case cases[] = {
      {"name answered 0", effGetParamName, 0, "Gain", "Gain"},
      {"name answered 1", effGetParamName, 1, "Gain", ""},
      {"label answered 0", effGetParamLabel, 0, "dB", "dB"},
      {"display answered 0", effGetParamDisplay, 0, "-6.0", "-6.0"},
      {"vendor answered 1", effGetVendorString, 1, "Maker", "Maker"},
      {"vendor answered 0", effGetVendorString, 0, "Maker", ""},
      {"product answered 1", effGetProductString, 1, "Thing", "Thing"},
      {"254 characters", effGetParamName, 0, std::string(254, 'x'), std::string(254, 'x')},
  };
  for (const Case& c : cases) {
    Plug.Answers[c.opcode] = c.answer;
    Plug.Texts[c.opcode] = c.written;
    std::string got;
    switch (c.opcode) {
      case effGetParamName: got = Item->GetParamName(1); break;
      case effGetParamLabel: got = Item->GetParamLabel(1); break;
      case effGetParamDisplay: got = Item->GetParamDisplay(1); break;
      case effGetVendorString: got = Item->GetVendorString(); break;
      // Every opcode not named above is read as the product text, so a table row with a new opcode
      // needs its own case here.
      default: got = Item->GetProductString(); break;
    }
    EXPECT_EQ(got, c.expected) << c.what;
    if (c.opcode == effGetParamName) {
      EXPECT_EQ(Plug.Last(c.opcode)->index, 1) << c.what;
    }
  }
  // A plug-in that answers yes but writes nothing gives an empty text.
  Plug.Texts.erase(effGetVendorString);
  Plug.Answers[effGetVendorString] = 1;
  EXPECT_EQ(Item->GetVendorString(), "");
}

TEST_F(PlugInTest, ProgramsGoThroughTheirRequests) {
  Attach();
  Item->SetProgramNr(2);
  EXPECT_EQ(Plug.Last(effSetProgram)->value, 2);
  EXPECT_EQ(Item->GetProgramNr(), 2);
  // Programs count from 0, so number 2 is the third.
  EXPECT_EQ(Item->GetProgramName(), "Third");
  Item->SetProgramName("Renamed");
  EXPECT_EQ(Plug.Last(effSetProgramName)->text, "Renamed");
}

TEST_F(PlugInTest, ProcessingAndParametersPassThrough) {
  Attach();
  float in[4] = {1, 2, 3, 4}, out[4] = {10, 10, 10, 10};
  float* ins[] = {in};
  float* outs[] = {out};
  Item->ProcessReplacing(ins, outs, 4);
  // The fixture's replacing entry writes twice the input: 4 gives 8, and the 10 that stood there
  // is gone.
  EXPECT_EQ(out[3], 8.0f);
  Item->Process(ins, outs, 4);  // accumulates
  // The older entry adds the input to what is there: 8 + 4 = 12. Overwriting would have left 4.
  EXPECT_EQ(out[3], 12.0f);
  double din[2] = {1, 2}, dout[2] = {};
  double* dins[] = {din};
  double* douts[] = {dout};
  Item->ProcessDoubleReplacing(dins, douts, 2);
  // The double entry triples, 2 to 6. The different factors show which entry of the record was
  // called.
  EXPECT_EQ(dout[1], 6.0);
  EXPECT_EQ(Plug.ProcessCalls, 3);
  Item->SetParameter(1, 0.125f);
  EXPECT_EQ(Item->GetParameter(1), 0.125f);
  // A record without the entry is skipped, not called.
  Plug.Record()->processDoubleReplacing = nullptr;
  Item->ProcessDoubleReplacing(dins, douts, 2);
  EXPECT_EQ(Plug.ProcessCalls, 3);
}

TEST_F(PlugInTest, IdleIsSentOnlyOnceThePlugInAskedForIt) {
  Attach();
  EXPECT_EQ(Item->Idle(), 0);
  EXPECT_EQ(Plug.CountOf(effIdle), 0);
  Item->NeedsIdle.store(true);
  Plug.Answers[effIdle] = 1;
  EXPECT_EQ(Item->Idle(), 1);
  // Sending effIdle does not use up the wish; each further call sends it again.
  EXPECT_EQ(Item->Idle(), 1);
  EXPECT_EQ(Plug.CountOf(effIdle), 2);
  // Opening again clears the wish.
  Item->SetActive(false);
  // Closing has made Item forget the record, so it must be attached again before the next
  // activation.
  Item->Effect = Plug.Record();
  Item->SetActive(true);
  EXPECT_FALSE(Item->NeedsIdle.load());
}

TEST_F(PlugInTest, OwnEditorOpensIdlesReportsItsRectangleAndCloses) {
  // The constant is a bit number, not a mask, hence the shift. It is set before Attach so that the
  // object opens with it.
  Plug.Record()->flags |= 1 << effFlagsHasEditor;
  Attach();
  TERect rect{1, 2, 3, 4};
  TERect given{10, 20, 177, 320};
  Plug.OnRequest = [&](const TRequest& r) {
    // The request carries the address of a pointer, and the plug-in points it at a rectangle of
    // its own; the host then copies the values into the caller's.
    if (r.opcode == effEditGetRect && r.ptr) *static_cast<PERect*>(r.ptr) = &given;
  };
  Item->EditGetRect(rect);
  EXPECT_EQ(rect.top, 10);
  EXPECT_EQ(rect.left, 20);
  EXPECT_EQ(rect.bottom, 177);
  EXPECT_EQ(rect.right, 320);

  // Only its address matters: it stands in for a window and is compared below, never used as one.
  int window = 0;
  Plug.Answers[effEditOpen] = 1;
  Item->EditOpen(&window);
  EXPECT_TRUE(Item->EditVisible());
  EXPECT_EQ(Plug.Last(effEditOpen)->ptr, &window);
  Item->EditIdle();
  EXPECT_EQ(Plug.CountOf(effEditIdle), 1);
  // The style is refused while an editor is open, and the call is repeated below to read the
  // message as well.
  EXPECT_THROW(Item->SetGUIStyle(gsList), Exception);
  try {
    Item->SetGUIStyle(gsList);
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Close Editor first!");
  }
  EXPECT_EQ(Item->GUIStyle(), gsOld);

  int closeEvents = 0;
  struct TCounter {
    int* Count;
    void Fire(TObject*) { ++*Count; }
  } counter{&closeEvents};
  Item->OnCloseEdit = TNotifyEvent::Bind<&TCounter::Fire>(&counter);
  Plug.Requests.clear();
  Item->SetActive(false);  // closes the editor first
  // The editor must be closed while its plug-in still exists, so effEditClose comes before
  // effClose.
  EXPECT_EQ(Plug.Opcodes(), (std::vector<std::int32_t>{effEditClose, effClose}));
  EXPECT_EQ(closeEvents, 1);
  EXPECT_FALSE(Item->EditVisible());
  Item->SetGUIStyle(gsList);
  EXPECT_EQ(Item->GUIStyle(), gsList);
}

TEST_F(PlugInTest, EditOpenAnsweredZeroLeavesNoEditorAndARectangleNeedsAnAddress) {
  Plug.Record()->flags |= 1 << effFlagsHasEditor;
  Attach();
  Item->EditOpen(nullptr);
  // The fixture answers 0 unless told otherwise, so the request was sent but no editor counts as
  // open.
  EXPECT_FALSE(Item->EditVisible());
  TERect rect{1, 2, 3, 4};
  Item->EditGetRect(rect);  // the plug-in gives no address
  // The rectangle comes back zeroed and does not keep the caller's old 3 and 4.
  EXPECT_EQ(rect.right, 0);
  EXPECT_EQ(rect.bottom, 0);
}

TEST_F(PlugInTest, CloseEditFiresItsEventEvenWithoutAnOpenEditor) {
  int closeEvents = 0;
  struct TCounter {
    int* Count;
    void Fire(TObject*) { ++*Count; }
  } counter{&closeEvents};
  Item->OnCloseEdit = TNotifyEvent::Bind<&TCounter::Fire>(&counter);
  Item->CloseEdit();  // no effect: nothing at all
  EXPECT_EQ(closeEvents, 0);
  Item->Effect = Plug.Record();
  // An attached record is enough for the event; neither an active object nor an open editor is
  // needed.
  Item->CloseEdit();
  EXPECT_EQ(closeEvents, 1);
  EXPECT_TRUE(Plug.Requests.empty());  // no editor of its own: nothing sent
}

TEST_F(PlugInTest, AssigningCopiesEveryEventButVendorSpecificAndTheBankChunkAfterActivation) {
  struct THandlers {
    void Notify(TObject*) {}
    TVstIntPtr Vendor(std::int32_t, std::int32_t, TVstIntPtr, void*, float) { return 1; }
  } handlers;
  Item->OnAudioMasterIdle = TNotifyEvent::Bind<&THandlers::Notify>(&handlers);
  Item->OnAfterLoad = TNotifyEvent::Bind<&THandlers::Notify>(&handlers);
  // Bound on the source so that its absence in the copy shows it was left out, not merely unset.
  Item->OnVendorSpecific = TVendorSpecificEvent::Bind<&THandlers::Vendor>(&handlers);
  Item->SetDisplayName("Source");
  Item->AutomationState = as3Write;
  Plug.Chunk = {1, 2, 3};
  Attach();

  TFixtureRecord other;
  TVstPlugIn* copy = Host->VstPlugIns().Add();
  // The source is attached and names no library, so the copy needs a record of its own to be
  // activated with.
  copy->Effect = other.Record();
  copy->Assign(*Item);
  EXPECT_EQ(copy->GetDisplayName(), "Source");
  EXPECT_EQ(copy->AutomationState, as3Write);
  EXPECT_TRUE(copy->OnAudioMasterIdle == Item->OnAudioMasterIdle);
  EXPECT_TRUE(copy->OnAfterLoad == Item->OnAfterLoad);
  EXPECT_FALSE(copy->OnVendorSpecific.Assigned());
  EXPECT_TRUE(copy->Active());
  // Opened first, then the source's bank chunk arrives.
  ASSERT_GE(other.Requests.size(), 2u);
  EXPECT_EQ(other.Requests.front().opcode, effOpen);
  const TRequest& set = other.Requests.back();
  EXPECT_EQ(set.opcode, effSetChunk);
  EXPECT_EQ(set.index, 0);
  EXPECT_EQ(set.value, 3);
  // The same address as the source's chunk: the data goes straight from one plug-in to the other
  // with no copy between, so it must stay valid until the request returns.
  EXPECT_EQ(set.ptr, Plug.Chunk.data());
  EXPECT_EQ(Plug.Last(effGetChunk)->index, 0);
  // Assign accepts only another plug-in object; any other kind of source, here the host's time
  // info, raises.
  EXPECT_THROW(copy->Assign(Host->VstTimeInfo()), EConvertError);
}

}  // namespace
}  // namespace vornel::test
