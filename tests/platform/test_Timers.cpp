// Timers on the virtual clock, and the wake that other threads post.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/Controls.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "tests/platform/ControlsTestSupport.h"

namespace vornel {
namespace {

using testing::TTestForm;

// Steps a virtual clock by hand so that tick times can be compared exactly, then checks the wake a
// form gets from other threads. The fixture makes a form and notes the clock. Timer handlers run
// inside AdvanceClock, with the clock standing at their due time, and record what the test reads
// afterwards. The wake tests use no clock: a posted wake runs once the form has a window and the
// window thread handles its messages.
class VirtualTimers : public ::testing::Test {
 protected:
  void SetUp() override {
    UseVirtualClock(true);  // Windows: the timers wait for AdvanceClock too
    FForm = TCustomForm::Create<TTestForm>(nullptr);
    // The clock need not read zero here, so tick times are kept relative to this reading.
    FStart = VirtualClock();
  }
  void TearDown() override {
    Free(FForm);
    UseVirtualClock(false);
  }
  // The ticks so far, in milliseconds from the start of the test.
  std::vector<std::uint64_t> Ticks() const {
    std::vector<std::uint64_t> t;
    for (std::uint64_t at : FForm->Ticks) t.push_back(at - FStart);
    return t;
  }
  TTestForm* FForm = nullptr;
  std::uint64_t FStart = 0;
};

TEST_F(VirtualTimers, FiresEveryIntervalAtItsDueTime) {
  TTimer& t = *FForm->Ticker;
  t.SetEnabled(true);
  // One millisecond short of the 50 ms interval, so the next step shows the tick comes at 50 and
  // not before.
  AdvanceClock(49);
  EXPECT_TRUE(Ticks().empty());
  AdvanceClock(1);
  EXPECT_EQ(Ticks(), (std::vector<std::uint64_t>{50}));
  // One jump across four due times must give four ticks, each at its own time and not all at 250.
  AdvanceClock(200);
  EXPECT_EQ(Ticks(), (std::vector<std::uint64_t>{50, 100, 150, 200, 250}));
  EXPECT_EQ(VirtualClock() - FStart, 250u);
}

TEST_F(VirtualTimers, ChangesRestartTheInterval) {
  TTimer& t = *FForm->Ticker;
  t.SetEnabled(true);
  AdvanceClock(80);  // ticked at 50
  t.SetEnabled(false);
  AdvanceClock(100);  // at 180: nothing while disabled
  t.SetEnabled(true);  // due at 230
  AdvanceClock(60);
  // After the tick at 230 the next was due at 280. The new interval counts from now, 240 + 20 =
  // 260, and the test stops at 270, before another tick.
  t.SetInterval(20);  // at 240: due at 260 now
  AdvanceClock(30);
  EXPECT_EQ(Ticks(), (std::vector<std::uint64_t>{50, 230, 260}));
  t.SetOnTimer(TNotifyEvent());  // no handler: not scheduled
  EXPECT_FALSE(t.Running());
  t.SetEnabled(true);
  EXPECT_FALSE(t.Running());
  // The timer is still enabled, so once the handler is back the zero interval alone keeps it from
  // running.
  t.SetInterval(0);
  t.SetOnTimer(TNotifyEvent::Bind<&TTestForm::TickerTimer>(FForm));
  EXPECT_FALSE(t.Running());  // no interval
  AdvanceClock(100);
  EXPECT_EQ(Ticks().size(), 3u);
}

// Timer handlers that stop their timer, free the form, or raise.
class TTimerForm : public TForm {
 public:
  TTimerForm() : TForm(nullptr), Timer(new TTimer(this)) {}
  TTimer* Timer;
  // Points outside the form, because the test reads the count after FreeForm has destroyed the
  // form.
  int* Count = nullptr;
  void StopSelf(TObject*) {
    ++*Count;
    Timer->SetEnabled(false);
  }
  void FreeForm(TObject*) {
    // Counted before Free: afterwards the form's fields must not be touched.
    ++*Count;
    Free(this);
  }
  void Raise(TObject*) {
    ++*Count;
    throw std::runtime_error("tick failed");
  }
};

TEST_F(VirtualTimers, HandlersThatStopTheirTimerFreeTheirFormOrRaise) {
  struct TCase {
    const char* Name;
    int Expected;  // ticks in 100 ms of a 10 ms timer
  };
  std::vector<std::string> reported;
  struct TRecorder {
    std::vector<std::string>* Into;
    void Report(TObject*, const std::exception& e) { Into->push_back(e.what()); }
  } recorder{&reported};
  // An exception from a handler arrives here instead of leaving AdvanceClock, so the loop below
  // carries on.
  Application().OnException = TExceptionEvent::Bind<&TRecorder::Report>(&recorder);
  // 100 ms / 10 ms gives ten ticks. Stopping or freeing ends them after the first; raising leaves
  // the timer scheduled, so all ten come.
  const TCase cases[] = {{"stop", 1}, {"free", 1}, {"raise", 10}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(cases[i].Name);
    int count = 0;
    auto* form = new TTimerForm();
    form->Count = &count;
    form->Timer->SetInterval(10);
    if (i == 0) form->Timer->SetOnTimer(TNotifyEvent::Bind<&TTimerForm::StopSelf>(form));
    if (i == 1) form->Timer->SetOnTimer(TNotifyEvent::Bind<&TTimerForm::FreeForm>(form));
    if (i == 2) form->Timer->SetOnTimer(TNotifyEvent::Bind<&TTimerForm::Raise>(form));
    AdvanceClock(100);
    EXPECT_EQ(count, cases[i].Expected);
    // In case 1 the form has already freed itself, and a second Free would hit a dead object.
    if (i != 1) Free(form);
  }
  // The recorder is a local, so the handler must be dropped before the test returns.
  Application().OnException = TExceptionEvent();
  EXPECT_EQ(reported, std::vector<std::string>(10, "tick failed"));
}

TEST_F(VirtualTimers, TimersDueTogetherFireInTheOrderTheyWereScheduled) {
  std::vector<std::string> order;
  struct TNamed {
    std::vector<std::string>* Into;
    std::string Name;
    void Tick(TObject*) { Into->push_back(Name + "@" + std::to_string(VirtualClock() - Start)); }
    std::uint64_t Start;
  };
  TNamed a{&order, "A", FStart}, b{&order, "B", FStart};
  // Declared after a and b, so the timers are destroyed before the objects their handlers point
  // to.
  TTimer ta(nullptr), tb(nullptr);
  ta.SetInterval(30);
  ta.SetOnTimer(TNotifyEvent::Bind<&TNamed::Tick>(&a));
  tb.SetInterval(20);
  tb.SetOnTimer(TNotifyEvent::Bind<&TNamed::Tick>(&b));
  AdvanceClock(60);
  // At 60 both are due: A was scheduled (at 30) before B (at 40).
  EXPECT_EQ(order, (std::vector<std::string>{"B@20", "A@30", "B@40", "A@60", "B@60"}));
}

// ---------------------------------------------------------------- wake

class TWakeForm : public TForm {
 public:
  TWakeForm() : TForm(nullptr) {
    SetBorderStyle(bsNone);
    OnWake = TNotifyEvent::Bind<&TWakeForm::Woken>(this);
  }
  void Woken(TObject* sender) {
    ++Runs;
    // Both flags latch: a single wrong call among thousands leaves them false to the end.
    RightSender = RightSender && sender == this;
    OnWindowThread = OnWindowThread && std::this_thread::get_id() == WindowThread;
  }
  int Runs = 0;
  bool RightSender = true;
  bool OnWindowThread = true;
  // Taken when the form is constructed, so a test must build the form on the thread that will
  // handle its messages.
  std::thread::id WindowThread = std::this_thread::get_id();
};

TEST(Wake, RunsLaterOnTheWindowThreadAndCoalesces) {
  TWakeForm form;
  // The post is remembered, not lost: it shows up as the first run once the window exists.
  form.PostWake();  // no window yet: nothing runs
  Application().ProcessMessages();
  EXPECT_EQ(form.Runs, 0);
  form.HandleNeeded();  // the pending wake is delivered now
  Application().ProcessMessages();
  EXPECT_EQ(form.Runs, 1);
  for (int i = 0; i < 3; ++i) form.PostWake();
  EXPECT_EQ(form.Runs, 1);  // later, not now
  Application().ProcessMessages();
  // A second round would bring out extra runs if the three posts had not been merged into one.
  Application().ProcessMessages();
  EXPECT_EQ(form.Runs, 2);
  EXPECT_TRUE(form.RightSender);
}

TEST(Wake, FromAnotherThread) {
  TWakeForm form;
  form.HandleNeeded();
  std::atomic<bool> done{false};
  constexpr int kPosts = 20000;
  std::thread audio([&] {
    for (int i = 0; i < kPosts; ++i) form.PostWake();
    done.store(true);
  });
  while (!done.load()) Application().ProcessMessages();
  audio.join();
  // The last posts may have come after the loop's final round, so one more collects them.
  Application().ProcessMessages();
  const int runs = form.Runs;
  // How many posts merge depends on timing, so only the bounds are certain: at least one run, at
  // most one per post.
  EXPECT_GE(runs, 1);
  EXPECT_LE(runs, kPosts);
  EXPECT_TRUE(form.OnWindowThread);
  // Nothing is left pending: a new post runs exactly once more.
  Application().ProcessMessages();
  EXPECT_EQ(form.Runs, runs);
  // Joined before the messages are handled, so the post has surely been made when the count is
  // checked.
  std::thread([&] { form.PostWake(); }).join();
  Application().ProcessMessages();
  EXPECT_EQ(form.Runs, runs + 1);
}

}  // namespace
}  // namespace vornel
