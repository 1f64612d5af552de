// Parameters: the value curves in both directions against formulas written
// out here in double, the smoother, setting values with their events and
// re-entrancy guard, the automation notice and the host texts.
#include "framework/DVSTParameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tests/framework/ParameterTestModule.h"
#include "tests/framework/RecordingHost.h"

namespace {

using namespace vornel;
using namespace vornel::testing;
using vornel::test::THostCall;
using vornel::test::TRecordingHost;
using Strings = std::vector<std::string>;

class ParameterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m = TVSTModule::Create<TParameterTestModule>(nullptr);
    m->Log.clear();
  }
  void TearDown() override { Free(m); }

  TCustomVstParameterProperty& Item(int i) { return *m->ParameterProperties->GetItem(i); }
  // Gives parameter 0 another curve.
  void Shape(TCurveType curve, float min, float max, float cf) {
    Item(0).Curve = curve;
    Item(0).Min = min;
    Item(0).Max = max;
    Item(0).CurveFactor = cf;
  }

  TRecordingHost Host;  // current for the test; records what the module calls
  TParameterTestModule* m = nullptr;
};

// ---------------------------------------------------------------- reference curves, in double

double RefLogToUnits(double n, double min, double max, double cf) {
  return min + (max - min) * (std::exp(std::log(cf + 1) * n) - 1) / cf;
}
double RefLogToNormalized(double u, double min, double max, double cf) {
  const double f = (u - min) / (max - min);
  return std::log(cf * f + 1) / std::log(cf + 1);
}
double RefExpToUnits(double n, double min, double max, double cf) {
  return min + (max - min) * std::log(cf * n + 1) / std::log(cf + 1);
}
double RefExpToNormalized(double u, double min, double max, double cf) {
  const double f = (u - min) / (max - min);
  return (std::pow(cf + 1, f) - 1) / cf;
}
double RefFreqToNormalized(double u, double min, double max) {
  const double f = (u - min) / (max - min);
  const double r = min != 0 ? max / min : max;
  return std::log(f * r + 1) / std::log(r);
}

// ---------------------------------------------------------------- value curves

TEST_F(ParameterTest, EffectCurveNormalizedToHz) {
  // The effect's Low/High curve; the second column is the value the band
  // edges are known by, the reference formula must agree with it too.
  struct Case {
    float normalized;
    double hz, digit;  // as the band edges are quoted, and one unit of the last digit quoted
  } cases[] = {{0.0f, 20.0, 1e-9},       {0.25f, 106.465, 1e-3}, {0.5f, 604.530, 1e-3},
               {0.75f, 3473.54, 1e-2},   {1.0f, 20000.0, 1e-9}};
  for (const Case& c : cases) {
    const double ref = RefLogToUnits(c.normalized, 20, 20000, 1100);
    EXPECT_NEAR(ref, c.hz, c.digit + 1e-9 * c.hz) << c.normalized;
    EXPECT_NEAR(m->NormalizedToUnits(0, c.normalized), ref, ref * 1e-6) << c.normalized;
    EXPECT_NEAR(m->NormalizedToUnits(1, c.normalized), ref, ref * 1e-6) << c.normalized;
  }
}

TEST_F(ParameterTest, EffectCurveHzToNormalized) {
  struct Case {
    float hz;
    double normalized;
  } cases[] = {{20.0f, 0.0},        {300.0f, 0.399519},  {1000.0f, 0.572032}, {3400.0f, 0.746943},
               {20000.0f, 1.0},     {22050.0f, 1.0},     // "No Filter" stores more than Max: limited to 1
               {10.0f, 0.0},        {-5.0f, 0.0}};       // below Min: the log of a negative number, limited
  for (const Case& c : cases) {
    const double ref = c.hz >= 20000 ? 1.0 : c.hz <= 20 ? 0.0 : RefLogToNormalized(c.hz, 20, 20000, 1100);
    EXPECT_NEAR(ref, c.normalized, 1e-6) << c.hz;
    EXPECT_NEAR(m->UnitsToNormalized(0, c.hz), ref, 2e-7) << c.hz;
  }
}

TEST_F(ParameterTest, OtherCurvesAgainstTheirFormulas) {
  struct Case {
    TCurveType curve;
    float min, max, cf;
    float units;  // mapped to normalized and compared with the reference
    double normalized;
  };
  const Case cases[] = {
      {ctLinear, -10, 30, 1, -10, 0.0},
      {ctLinear, -10, 30, 1, 0, 0.25},
      {ctLinear, -10, 30, 1, 25, 0.875},
      {ctLinear, 0, 1, 1, 1.5f, 1.0},  // limited
      {ctExponential, 0, 100, 10, 50, RefExpToNormalized(50, 0, 100, 10)},
      {ctExponential, 0, 100, 10, 90, RefExpToNormalized(90, 0, 100, 10)},
      {ctLogarithmic, 1, 2, 5, 1.3f, RefLogToNormalized(1.3f, 1, 2, 5)},
      {ctFrequencyScale, 20, 20000, 1, 20, 0.0},
      {ctFrequencyScale, 20, 20000, 1, 1000, RefFreqToNormalized(1000, 20, 20000)},
      {ctFrequencyScale, 0, 1000, 1, 250, RefFreqToNormalized(250, 0, 1000)},
  };
  for (const Case& c : cases) {
    Shape(c.curve, c.min, c.max, c.cf);
    EXPECT_NEAR(m->UnitsToNormalized(0, c.units), c.normalized, 1e-6) << int(c.curve) << " " << c.units;
  }
  Shape(ctExponential, 0, 100, 10);
  for (double n : {0.0, 0.3, 0.9, 1.0})
    EXPECT_NEAR(m->NormalizedToUnits(0, float(n)), RefExpToUnits(n, 0, 100, 10), 1e-4) << n;
}

// Exact answers where rounding the intermediate steps to 32 bits, as the
// curves do, decides the last bit: a curve computed in double throughout
// answers each of these one unit of the last place off. The inputs lie
// clear of rounding ties, so extended precision on either target agrees.
TEST_F(ParameterTest, CurvesRoundTheirStepsToSinglePrecision) {
  struct Case {
    TCurveType curve;
    float min, max, cf;
    bool toUnits;  // NormalizedToUnits, else UnitsToNormalized
    float in, exact;
  };
  const Case cases[] = {
      // The effect's curve, both ways.
      {ctLogarithmic, 20, 20000, 1100, true, 0x1.a885f2p-1f, 0x1.79d606p+12f},
      {ctLogarithmic, 20, 20000, 1100, true, 0x1.8012eap-1f, 0x1.b2a1cap+11f},
      {ctLogarithmic, 20, 20000, 1100, false, 0x1.6ca3ccp+7f, 0x1.4fb69ap-2f},
      {ctLogarithmic, 20, 20000, 1100, false, 0x1.97f3cp+6f, 0x1.f3369cp-3f},
      {ctExponential, 0, 100, 10, true, 0x1.89ebecp-4f, 0x1.c19c1p+4f},
      {ctExponential, 0, 100, 10, true, 0x1.0b3e12p-2f, 0x1.ac423ep+5f},
      {ctExponential, 0, 100, 10, false, 0x1.c215p+4f, 0x1.8a7d9cp-4f},
      {ctExponential, 0, 100, 10, false, 0x1.03b5eep+5f, 0x1.e28bc8p-4f},
      {ctFrequencyScale, 20, 20000, 1, false, 0x1.934d18p+6f, 0x1.dfd68cp-3f},
      {ctFrequencyScale, 20, 20000, 1, false, 0x1.5231a8p+5f, 0x1.bc1bcep-4f},
  };
  for (const Case& c : cases) {
    Shape(c.curve, c.min, c.max, c.cf);
    const float got = c.toUnits ? m->NormalizedToUnits(0, c.in) : m->UnitsToNormalized(0, c.in);
    EXPECT_EQ(got, c.exact) << int(c.curve) << (c.toUnits ? " to units " : " to normalized ") << c.in;
  }
}

TEST_F(ParameterTest, BothDirectionsAreInversesForEveryCurve) {
  struct Case {
    TCurveType curve;
    float min, max, cf;
  } cases[] = {{ctLinear, -1, 1, 1}, {ctLogarithmic, 20, 20000, 1100}, {ctExponential, 0, 10, 50},
               {ctFrequencyScale, 20, 20000, 1}, {ctFrequencyScale, 0, 500, 1}};
  for (const Case& c : cases) {
    Shape(c.curve, c.min, c.max, c.cf);
    for (float n : {0.0f, 0.1f, 0.5f, 0.8f, 1.0f}) {
      const float units = m->NormalizedToUnits(0, n);
      EXPECT_NEAR(m->UnitsToNormalized(0, units), n, 1e-5) << int(c.curve) << " " << n;
    }
  }
}

TEST_F(ParameterTest, DegenerateValuesAreLimitedOneWayAndPassedTheOther) {
  Shape(ctLinear, 5, 5, 1);  // Max = Min
  EXPECT_EQ(m->UnitsToNormalized(0, 5), 0.0f);  // 0/0
  EXPECT_EQ(m->UnitsToNormalized(0, 6), 1.0f);  // +inf
  EXPECT_EQ(m->UnitsToNormalized(0, 4), 0.0f);  // -inf
  EXPECT_EQ(m->UnitsToNormalized(0, std::numeric_limits<float>::quiet_NaN()), 0.0f);
  Shape(ctLinear, 0, 10, 1);
  EXPECT_FLOAT_EQ(m->NormalizedToUnits(0, 1.5f), 15.0f);  // not limited to the range
  EXPECT_TRUE(std::isnan(m->NormalizedToUnits(0, std::numeric_limits<float>::quiet_NaN())));
}

// ---------------------------------------------------------------- smoother

TEST_F(ParameterTest, SmootherTakesTwoStagesPerHostRequest) {
  Item(0).SmoothingFactor = 0.5f;
  Shape(ctLinear, 0, 100, 1);
  const float x = 80;  // normalized 0.8
  const float expected[] = {0.25f * x, 0.5f * x, 0.6875f * x};
  for (float e : expected) EXPECT_FLOAT_EQ(m->NormalizedToUnits(0, 0.8f), e);
  // The stages belong to the item: parameter 1 is untouched.
  EXPECT_EQ(Item(1).SmoothStage1, 0.0f);
  EXPECT_EQ(Item(1).SmoothStage2, 0.0f);
}

TEST_F(ParameterTest, SmootherRecoversFromANonFiniteHostValue) {
  Shape(ctLinear, 0, 100, 1);
  for (float sf : {1.0f, 0.5f}) {
    TCustomVstParameterProperty& p = Item(0);
    p.SmoothingFactor = sf;
    p.SmoothStage1 = p.SmoothStage2 = 0;
    EXPECT_TRUE(std::isnan(m->NormalizedToUnits(0, std::numeric_limits<float>::quiet_NaN())));
    // The next proper value is not lost to the NaN still held in the stages.
    EXPECT_FLOAT_EQ(m->NormalizedToUnits(0, 0.5f), 50.0f) << sf;
  }
}

TEST_F(ParameterTest, HostPathSmoothsButDirectSettingDoesNot) {
  Item(0).SmoothingFactor = 0.5f;
  PVstEffect e = m->GetEffect();
  e->setParameter(e, 0, 1.0f);  // units 20000 through the smoother
  EXPECT_FLOAT_EQ(m->GetParameter(0), 0.25f * 20000 + 0.75f * 0);
  m->SetParameter(0, 1234.0f);
  EXPECT_EQ(m->GetParameter(0), 1234.0f);
  EXPECT_FLOAT_EQ(Item(0).SmoothStage2, 5000.0f);  // the stages did not see it
  // The host reads back through the curve.
  EXPECT_NEAR(e->getParameter(e, 0), RefLogToNormalized(1234, 20, 20000, 1100), 2e-7);
}

// ---------------------------------------------------------------- setting and reading values

TEST_F(ParameterTest, SetParameterStoresInTheCurrentProgramThenFiresItemThenModule) {
  m->SetCurrentProgram(2);
  m->Log.clear();
  m->EditorNeedsUpdate = false;
  m->SetParameter(1, 25000.0f);  // above Max: stored unchanged
  EXPECT_EQ(m->Log, (Strings{"Item1 1 25000", "Module 1 25000"}));
  EXPECT_EQ(m->Programs->GetItem(2)->ParameterValues[1], 25000.0f);
  EXPECT_EQ(m->Programs->GetItem(0)->ParameterValues[1], 0.0f);
  EXPECT_EQ(m->GetParameter(1), 25000.0f);
  EXPECT_TRUE(m->EditorNeedsUpdate);
  EXPECT_FALSE(m->SettingParameter);
}

TEST_F(ParameterTest, FirstHandlerChangesWhatTheSecondSeesAndWhatIsStored) {
  m->InItemChange = [](std::int32_t, float& v) { v = 100.0f; };
  m->SetParameter(0, 440.0f);
  EXPECT_EQ(m->Log, (Strings{"Item0 0 440", "Module 0 100"}));
  EXPECT_EQ(m->GetParameter(0), 100.0f);
}

TEST_F(ParameterTest, SetParameterFromInsideAHandlerIsDropped) {
  m->InItemChange = [this](std::int32_t index, float&) {
    EXPECT_TRUE(m->SettingParameter);
    m->SetParameter(1 - index, 777.0f);  // either parameter
    m->SetParameter(index, 778.0f);
  };
  m->SetParameter(0, 440.0f);
  EXPECT_EQ(m->Log, (Strings{"Item0 0 440", "Module 0 440"}));
  EXPECT_EQ(m->GetParameter(0), 440.0f);
  EXPECT_EQ(m->GetParameter(1), 0.0f);
  EXPECT_FALSE(m->SettingParameter);
}

TEST_F(ParameterTest, AHandlerExceptionKeepsTheValueAndClearsTheGuard) {
  m->InItemChange = [](std::int32_t, float&) { throw Exception("handler failed"); };
  m->EditorNeedsUpdate = false;
  EXPECT_THROW(m->SetParameter(0, 440.0f), Exception);
  EXPECT_EQ(m->Log, (Strings{"Item0 0 440"}));  // no module event
  EXPECT_EQ(m->GetParameter(0), 440.0f);
  EXPECT_FALSE(m->EditorNeedsUpdate);
  EXPECT_FALSE(m->SettingParameter);
  m->InItemChange = nullptr;
  m->SetParameter(0, 441.0f);  // the guard does not stay set
  EXPECT_EQ(m->GetParameter(0), 441.0f);
}

TEST_F(ParameterTest, BadIndexRaisesIndexOutOfBounds) {
  for (std::int32_t index : {-1, 2, 100}) {
    try {
      m->SetParameter(index, 1.0f);
      ADD_FAILURE() << "no exception for " << index;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Index out of bounds") << index;
    }
    EXPECT_FALSE(m->SettingParameter);
    EXPECT_THROW(m->Programs->GetItem(0)->GetParameter(index), Exception);
  }
  EXPECT_TRUE(m->Log.empty());
}

TEST_F(ParameterTest, ProgramChunksFlagStoresNothingAndReadsThroughTheEvent) {
  m->SetFlags(m->GetFlags() | effFlagsProgramChunks);
  m->InItemChange = [](std::int32_t, float& v) { v = 5.0f; };
  m->SetParameter(0, 440.0f);
  EXPECT_EQ(m->Log, (Strings{"Item0 0 440", "Module 0 5"}));  // one shared copy
  EXPECT_EQ(m->Programs->GetItem(0)->ParameterValues[0], 0.0f);
  EXPECT_EQ(m->GetParameter(0), -7.5f);
  m->OnGetChunkParameter = {};
  EXPECT_EQ(m->GetParameter(0), 0.0f);
}

TEST(ParameterNoPrograms, ValuesLiveInTheModulesOwnArray) {
  auto* m = TVSTModule::Create<TNoProgramTestModule>(nullptr);
  ASSERT_EQ(m->numPrograms(), 0);
  ASSERT_EQ(m->ParameterValues.Length(), 2);
  EXPECT_EQ(m->GetParameter(1), 0.0f);
  m->SetParameter(1, 0.75f);
  EXPECT_EQ(m->ParameterValues[1], 0.75f);
  EXPECT_EQ(m->GetParameter(1), 0.75f);
  EXPECT_THROW(m->GetParameter(2), Exception);  // no read past the array
  Free(m);
}

// ---------------------------------------------------------------- automation notice

TEST_F(ParameterTest, SetParameterAutomatedTellsTheHostTheNormalizedValueAskedFor) {
  m->AudioMaster = &TRecordingHost::Callback;
  m->InItemChange = [](std::int32_t, float& v) { v = 20.0f; };  // stores another value
  m->SetParameterAutomated(1, 1000.0f);
  EXPECT_EQ(m->GetParameter(1), 20.0f);
  ASSERT_EQ(Host.Calls.size(), 1u);
  const THostCall& c = Host.Calls[0];
  EXPECT_EQ(c.effect, m->GetEffect());
  EXPECT_EQ(c.opcode, audioMasterAutomate);
  EXPECT_EQ(c.index, 1);
  EXPECT_EQ(c.value, 0);
  EXPECT_EQ(c.ptr, nullptr);
  EXPECT_NEAR(c.opt, 0.572032, 1e-6);
}

TEST_F(ParameterTest, SetParameterAutomatedCases) {
  m->AudioMaster = &TRecordingHost::Callback;
  // Past the parameters: nothing at all.
  m->SetParameterAutomated(2, 1.0f);
  EXPECT_TRUE(Host.Calls.empty());
  EXPECT_TRUE(m->Log.empty());
  // Below 0: SetParameter raises.
  EXPECT_THROW(m->SetParameterAutomated(-1, 1.0f), Exception);
  // Not automatable: stored, no notice.
  Item(0).CanBeAutomated = false;
  m->SetParameterAutomated(0, 300.0f);
  EXPECT_EQ(m->GetParameter(0), 300.0f);
  EXPECT_TRUE(Host.Calls.empty());
  // Inside a change handler: the value is dropped but the notice still goes out.
  m->InItemChange = [this](std::int32_t index, float&) {
    if (index == 0) m->SetParameterAutomated(1, 3400.0f);
  };
  m->SetParameter(0, 310.0f);
  EXPECT_EQ(m->GetParameter(1), 0.0f);
  ASSERT_EQ(Host.Calls.size(), 1u);
  EXPECT_EQ(Host.Calls[0].index, 1);
  EXPECT_NEAR(Host.Calls[0].opt, 0.746943, 1e-6);
  // Without a callback nothing is called.
  m->AudioMaster = nullptr;
  m->InItemChange = nullptr;
  EXPECT_NO_THROW(m->SetParameterAutomated(1, 500.0f));
  EXPECT_EQ(m->GetParameter(1), 500.0f);
}

// ---------------------------------------------------------------- texts

// Keeps the display text the module prepared, before the cut.
struct TDisplaySpy {
  std::string Text;
  void Display(TObject*, std::int32_t, std::string& text) { Text = text; }
};

TEST_F(ParameterTest, TextsAreCutToEightCharactersAndTerminated) {
  m->SetParameter(0, 0.1f);
  TDisplaySpy spy;
  Item(0).OnCustomParameterDisplay = TCustomParameterDisplayEvent::Bind<&TDisplaySpy::Display>(&spy);
  struct Case {
    void (TCustomVSTModule::*get)(std::int32_t, char*);
    std::int32_t index;
    const char* text;
  } cases[] = {
      {&TCustomVSTModule::GetParamName, 0, "Low"},
      {&TCustomVSTModule::GetParamName, 1, "High"},
      {&TCustomVSTModule::GetParamLabel, 0, "Hz"},
      {&TCustomVSTModule::GetParamDisplay, 0, "0.100000"},
      {&TCustomVSTModule::GetParamName, 2, "undefine"},
      {&TCustomVSTModule::GetParamLabel, -1, "undefine"},
      {&TCustomVSTModule::GetParamDisplay, 2, "undefine"},
  };
  for (const Case& c : cases) {
    char buffer[32];
    std::memset(buffer, 'x', sizeof buffer);
    (m->*c.get)(c.index, buffer);
    EXPECT_STREQ(buffer, c.text) << c.index;
    EXPECT_EQ(buffer[9], 'x');  // nothing written past the terminator
  }
  // The display text is made from the exactly widened single value.
  EXPECT_EQ(spy.Text, "0.100000001490116");
}

TEST_F(ParameterTest, DisplayFollowsTheGeneralFloatRule) {
  TDisplaySpy spy;
  Item(1).OnCustomParameterDisplay = TCustomParameterDisplayEvent::Bind<&TDisplaySpy::Display>(&spy);
  struct Case {
    float value;
    const char* text;
  } cases[] = {{440.0f, "440"},
               {22050.0f, "22050"},
               {0.5f, "0.5"},
               {-3.25f, "-3.25"},
               {0.0001220703125f, "0.0001220703125"},  // 2^-13: still fixed
               {0.000030517578125f, "3.0517578125E-5"},  // 2^-15: exponent form
               {1e20f, "1.00000002004088E20"}};
  for (const Case& c : cases) {
    m->SetParameter(1, c.value);
    char buffer[16];
    m->GetParamDisplay(1, buffer);
    EXPECT_EQ(spy.Text, c.text) << c.value;
    EXPECT_EQ(std::string(buffer), spy.Text.substr(0, 8));
  }
}

TEST_F(ParameterTest, LabelAndDisplayHandlersReplaceTheText) {
  struct THandlers {
    void Label(TObject*, std::int32_t index, std::string& text) { text = "k" + text + std::to_string(index); }
    void Display(TObject*, std::int32_t, std::string& text) { text = "<" + text + ">"; }
  } handlers;
  Item(1).OnCustomParameterLabel = TCustomParameterLabelEvent::Bind<&THandlers::Label>(&handlers);
  Item(1).OnCustomParameterDisplay = TCustomParameterDisplayEvent::Bind<&THandlers::Display>(&handlers);
  m->SetParameter(1, 12.0f);
  char buffer[16];
  m->GetParamLabel(1, buffer);
  EXPECT_STREQ(buffer, "kHz1");
  m->GetParamDisplay(1, buffer);
  EXPECT_STREQ(buffer, "<12>");
}

// ---------------------------------------------------------------- items

TEST_F(ParameterTest, ItemsNameThemselvesAndCutTheirTexts) {
  auto* third = static_cast<TCustomVstParameterProperty*>(m->ParameterProperties->Add());
  EXPECT_EQ(third->GetDisplayName(), "Parameter 3");
  EXPECT_EQ(m->numParams(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(m->Programs->GetItem(i)->ParameterValues.Length(), 3);
  EXPECT_EQ(m->Programs->GetItem(0)->ParameterValues[2], 0.0f);  // 0, not Min
  EXPECT_EQ(third->Max, 1.0f);
  EXPECT_EQ(third->SmoothingFactor, 1.0f);
  EXPECT_TRUE(third->CanBeAutomated);

  third->SetDisplayName(std::string(40, 'n'));
  third->SetUnits("123456789012");
  third->SetShortLabel("abcdefghij");
  EXPECT_EQ(third->GetDisplayName(), std::string(30, 'n'));
  EXPECT_EQ(third->Units(), "12345678");
  EXPECT_EQ(third->ShortLabel(), "abcdefg");

  // Removing any item shortens the arrays by their last element.
  m->Programs->GetItem(0)->ParameterValues[1] = 9.0f;
  m->ParameterProperties->Delete(0);
  EXPECT_EQ(m->numParams(), 2);
  EXPECT_EQ(m->Programs->GetItem(0)->ParameterValues.Length(), 2);
  EXPECT_EQ(m->Programs->GetItem(0)->ParameterValues[1], 9.0f);
}

TEST_F(ParameterTest, AssignCopiesTheNameAloneAndRefusesOtherClasses) {
  Item(1).Min = 5;
  Item(0).Assign(Item(1));
  EXPECT_EQ(Item(0).GetDisplayName(), "High");
  EXPECT_EQ(Item(0).Min, 20.0f);
  EXPECT_THROW(m->Programs->GetItem(0)->Assign(Item(0)), EConvertError);
}

}  // namespace
