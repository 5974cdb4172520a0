// The waveform view: bar peaks, sound and silence runs, colours by progress, live growth, and
// the mesh it hands the screen.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "match/ImitorAudioVisualizer.h"
#include "platform/audio/AudioClip.h"
#include "tests/platform/ui/UiFixture.h"

namespace hummbox::match::test {
namespace {

constexpr int kRate = 1200;  // frames per second: 120 bars of a 4 s clip are 40 frames each

// A mono clip whose bar slices (of `bars` bars over its whole length) follow `pattern`:
// '#' loud (0.5), '-' a quiet hiss (0.01), anything else silence.
audio::AudioClip* PatternClip(const std::string& pattern, float seconds, int bars = 120) {
  // The clip has seconds * kRate frames, so 4 s gives 4800 and a slice of 40 at 120 bars. A
  // pattern shorter than `bars` leaves the remaining slices silent.
  int frames = static_cast<int>(seconds * kRate);
  auto* clip = audio::AudioClip::Create("pattern", frames, 1, kRate);
  std::vector<float> data(static_cast<std::size_t>(frames), 0.0f);
  for (int i = 0; i < bars && i < static_cast<int>(pattern.size()); ++i) {
    float v = pattern[i] == '#' ? 0.5f : pattern[i] == '-' ? 0.01f : 0.0f;
    // Each slice ends on the very expression the next one starts with, so the slices meet without
    // a gap or an overlap even when the frames don't divide evenly.
    int from = static_cast<int>(static_cast<double>(i) / bars * frames);
    int to = static_cast<int>(static_cast<double>(i + 1) / bars * frames);
    // The sign alternates from frame to frame, so a bar's peak has to come from absolute values:
    // the average of a loud slice is about 0.
    for (int f = from; f < to; ++f) data[f] = (f % 2 ? v : -v);
  }
  clip->SetData(data, 0);
  return clip;
}

// A mono clip whose every slice of `slice` frames ramps from silent to loud (or, `falling`, from
// loud to silent), so that a bar measured in parts peaks only with its last (or first) frames.
audio::AudioClip* RampClip(float seconds, int slice, bool falling) {
  int frames = static_cast<int>(seconds * kRate);
  auto* clip = audio::AudioClip::Create(falling ? "falling" : "rising", frames, 1, kRate);
  std::vector<float> data(static_cast<std::size_t>(frames));
  for (int f = 0; f < frames; ++f) {
    // A rising slice steps from 1 to `slice`, a falling one from `slice` to 1. With a slice of 80
    // the level runs between 0.9 / 80 = 0.01125 and 0.9, and no two frames of a slice are equally
    // loud.
    int step = falling ? slice - f % slice : f % slice + 1;
    data[static_cast<std::size_t>(f)] = 0.9f * static_cast<float>(step) / static_cast<float>(slice) * (f % 2 ? 1 : -1);
  }
  clip->SetData(data, 0);
  return clip;
}

// Draws the smoothed sound flags as text, so that they compare directly with a pattern. A hiss and
// true silence both come out as '.'.
std::string SoundString(const ImitorAudioVisualizer& view) {
  std::string s;
  for (bool b : view.soundBars()) s += b ? '#' : '.';
  return s;
}

// Puts one view of a known size on a canvas, so tests can work out bar positions in pixels.
// Progress 0 lies 8 px inside the rect's left edge, and progress 1 lies 1000 px further right.
class WaveformTest : public ::testing::Test, public ui::testing::UiWorld {
 protected:
  WaveformTest() : UiWorld(1100, 300) {
    engine::GameObject* g = device_.CreateObject("Waveform", canvasObject_);
    ui::RectTransform::Of(*g).Place({0, 0}, {0, 0}, {1016, 100});  // 1000 px of bars inside the insets
    view = g->AddComponent<ImitorAudioVisualizer>();
  }
  ~WaveformTest() override {
    for (auto* c : clips) audio::AudioClip::Destroy(c);
  }
  // Hands the clip's ownership to the fixture, which destroys it only after the test body. One
  // clip can therefore serve several SetClip or SetRecording calls.
  audio::AudioClip* Keep(audio::AudioClip* c) {
    clips.push_back(c);
    return c;
  }
  // Rebuilds at once instead of waiting for a frame. A later change to the view shows only after
  // another call.
  const ui::Mesh& Mesh() {
    view->RebuildMeshNow();
    return view->mesh();
  }
  // Quad q of the mesh: its lower-left and upper-right corners and colour.
  struct Quad {
    float x0, y0, x1, y1;
    ui::Color32 color;
  };
  // A quad takes four vertices, so quad 120 starts at vertex 480. Corners 0 and 2 are opposite
  // each other and give the whole rectangle; the colour is read from corner 0 alone.
  Quad QuadAt(const ui::Mesh& m, std::size_t q) {
    const auto& a = m.vertices[q * 4];
    const auto& c = m.vertices[q * 4 + 2];
    return {a.position.x, a.position.y, c.position.x, c.position.y, a.color};
  }

  ImitorAudioVisualizer* view = nullptr;
  std::vector<audio::AudioClip*> clips;
};

TEST_F(WaveformTest, ShortRunsOfSoundAndSilenceAreSmoothedByTheirLengthInBars) {
  struct Case {
    const char* what;
    float seconds;  // 4 s: the minimum durations come to 2 bars; 6 s: to 1 bar
    std::string in, out;
  };
  // Sound survives when its run is at least the minimum, while a gap is filled when it is at most
  // the minimum. At 4 s (2 bars) "##..##" closes up but "##...##" doesn't; at 6 s (1 bar) "##..##"
  // stays open as well.
  const Case cases[] = {
      {"4 s: a lone sound bar goes, two bars stay", 4, "..#....##...", ".......##..."},
      {"4 s: gaps of one and two bars fill, three stay", 4, "..##.##..##...##", "..#########...##"},
      {"4 s: silence at either end is never filled", 4, ".##....##.", ".##....##."},
      {"6 s: a lone bar stays, only single-bar gaps fill", 6, "..#...##.##..##", "..#...#####..##"},
      {"4 s: a hiss below the threshold is silence", 4, "..---..##", ".......##"},
  };
  for (const Case& c : cases) {
    view->SetClip(Keep(PatternClip(c.in, c.seconds)));
    std::string bars = SoundString(*view);
    ASSERT_EQ(bars.size(), 120u) << c.what;
    EXPECT_EQ(bars.substr(0, c.out.size()), c.out) << c.what;
    // The rest of the row, past the end of the pattern, must hold no sound at all.
    EXPECT_EQ(bars.find('#', c.out.size()), std::string::npos) << c.what;
  }
}

TEST_F(WaveformTest, BarsArePeaksOfTheirSliceAndAClipShorterThanTheBarsStillFillsEach) {
  view->SetClip(Keep(PatternClip("#.#", 4)));
  EXPECT_FLOAT_EQ(view->waveformData()[0], 0.5f);
  // The peaks stay as measured: a silent slice between two loud ones reads 0, whatever smoothing
  // makes of short gaps in the sound flags.
  EXPECT_FLOAT_EQ(view->waveformData()[1], 0.0f);

  // 50 frames spread over 120 bars are less than half a frame per bar. Each bar must still read at
  // least one frame, or some would show 0 instead of 0.25. With two channels the 50 frames take
  // 100 samples.
  auto* tiny = Keep(audio::AudioClip::Create("tiny", 50, 2, kRate));
  std::vector<float> loud(100, 0.25f);
  tiny->SetData(loud, 0);
  view->SetClip(tiny);
  ASSERT_EQ(view->waveformData().size(), 120u);
  for (float v : view->waveformData()) EXPECT_FLOAT_EQ(v, 0.25f);

  view->sampleCount = 0;  // a designer count below 1 draws one bar
  view->SetClip(tiny);
  EXPECT_EQ(view->waveformData().size(), 1u);
}

TEST_F(WaveformTest, QuietClipDrawsMinimumHeightSilenceBarsThenTheProgressLineOnTop) {
  view->SetClip(Keep(PatternClip(std::string(120, '-'), 4)));
  const ui::Mesh& m = Mesh();
  // 120 bars and the progress line, one quad each. The line comes last, so it is drawn over the
  // bars.
  ASSERT_EQ(m.vertices.size(), 121u * 4);
  ASSERT_EQ(m.indices.size(), 121u * 6);
  EXPECT_EQ((std::vector<int>(m.indices.begin(), m.indices.begin() + 6)), (std::vector<int>{0, 1, 2, 0, 2, 3}));
  Quad first = QuadAt(m, 0);
  EXPECT_EQ(first.color, ui::Color32::From(view->silenceColor));
  // A peak of 0.01 on a 100 px row would be 1 px high; the minimum height lifts it to 2 px.
  EXPECT_FLOAT_EQ(first.y1 - first.y0, 2.0f);
  // Each bar has a slot of 1000 / 120 = 8.33 px and fills three quarters of it, 6.25 px.
  EXPECT_FLOAT_EQ(first.x1 - first.x0, 1000.0f / 120 * 0.75f);
  Quad line = QuadAt(m, 120);
  EXPECT_EQ(line.color, ui::Color32::From(view->progressLineColor));
  EXPECT_FLOAT_EQ(line.y1 - line.y0, 100.0f);
}

TEST_F(WaveformTest, SoundBarsLeftOfTheProgressLineTakeThePlayedColour) {
  view->SetClip(Keep(PatternClip(std::string(120, '#'), 4)));
  view->SetProgress(0.5f);
  const ui::Mesh& m = Mesh();
  ASSERT_EQ(m.vertices.size(), 121u * 4);
  const ui::Rect r = view->GetPixelAdjustedRect();
  const float p = r.x + 8 + 1000 * 0.5f;
  for (std::size_t i = 0; i < 120; ++i) {
    Quad q = QuadAt(m, i);
    // A bar counts as played only once its right edge has reached the line, so one the line still
    // crosses keeps the sound colour.
    EXPECT_EQ(q.color, ui::Color32::From(q.x1 <= p ? view->playedColor : view->soundColor)) << i;
    EXPECT_FLOAT_EQ(q.y1 - q.y0, 50.0f) << i;  // half the height for a peak of 0.5
  }
  // Values outside 0 to 1 are clamped to the nearer end.
  view->SetProgress(7);
  EXPECT_FLOAT_EQ(view->Progress(), 1.0f);
  view->SetProgress(-1);
  EXPECT_FLOAT_EQ(view->Progress(), 0.0f);
}

TEST_F(WaveformTest, LiveTakeGrowsFromTheLeftUpToTheProgressWithoutSmoothing) {
  // The capture clip is longer than the take: the row stands for the take's 5 s.
  auto* capture = Keep(PatternClip("..#.#", 10, 240));
  view->SetRecording(capture, 5);
  EXPECT_TRUE(view->isLive());
  EXPECT_EQ(Mesh().vertices.size(), 4u);  // nothing recorded: only the progress line

  // 2.5 s fill 60 bars, but the line stands at 0.46 * 120 = 55.2 bars. The mesh follows the line,
  // not the recorded length, which gives 56 bars with the last one cut short.
  view->UpdateRecording(capture, static_cast<int>(2.5 * kRate), 0.46f);
  EXPECT_EQ(view->recordedSampleCount(), static_cast<int>(2.5 * kRate));
  EXPECT_EQ(SoundString(*view).substr(0, 6), "..#.#.");  // a lone bar stays while live
  const ui::Mesh& m = Mesh();
  const ui::Rect r = view->GetPixelAdjustedRect();
  const float p = r.x + 8 + 1000 * 0.46f;
  std::size_t bars = m.vertices.size() / 4 - 1;
  EXPECT_EQ(bars, 56u);  // up to the line, the last one cut by it
  for (std::size_t i = 0; i < bars; ++i) {
    Quad q = QuadAt(m, i);
    EXPECT_LE(q.x1, p) << i;
    if (i == 2 || i == 4) {
      EXPECT_EQ(q.color, ui::Color32::From(view->playedColor)) << i;
    }
  }

  // Without a row length the whole capture is measured, all 12000 frames of it, rather than the
  // 3000 reported so far.
  view->SetRecording(capture);  // the finished take: static again
  EXPECT_FALSE(view->isLive());
  EXPECT_EQ(view->recordedSampleCount(), capture->samples());
}

// A rising slice is loudest at its end, so a bar measured too early must be raised later. A
// falling one is loudest at its start, so a later part must not lower a peak already found.
TEST_F(WaveformTest, ALiveTakeUpdatedFrameByFrameEndsWithTheBarsOfOneWholeMeasure) {
  // 60 bars of a 4 s row are 80 frames each.
  for (audio::AudioClip* capture :
       {Keep(PatternClip("#.##-#...##.#", 10, 60)), Keep(RampClip(10, 80, true)), Keep(RampClip(10, 80, false))}) {
    view->SetRecording(capture, 4);
    for (int at = 0; at <= 4 * kRate; at += 37) view->UpdateRecording(capture, at, at / (4.0f * kRate));
    // Steps of 37 frames stop at 129 * 37 = 4773, so this last update brings the take to its full
    // 4800.
    view->UpdateRecording(capture, 4 * kRate, 1);
    // These are copies, because the same view measures the take again below.
    std::vector<float> stepwise = view->waveformData();
    std::vector<bool> stepwiseSound = view->soundBars();

    view->SetRecording(capture, 4);
    view->UpdateRecording(capture, 4 * kRate, 1);
    EXPECT_EQ(view->waveformData(), stepwise) << capture->name();
    EXPECT_EQ(view->soundBars(), stepwiseSound) << capture->name();
  }
}

TEST_F(WaveformTest, AMeshRedrawnAfterEveryChangeEndsAsOneDrawnOnceAtTheEnd) {
  // Both views take the same changes; `view` redraws after each (and so rewrites only what each
  // touched), `once` draws only at the end.
  engine::GameObject* g = device_.CreateObject("Once", canvasObject_);
  ui::RectTransform::Of(*g).Place({0, 0}, {0, 0}, {1016, 100});
  ImitorAudioVisualizer* once = g->AddComponent<ImitorAudioVisualizer>();
  std::string pattern;
  while (pattern.size() < 120) pattern += "#.##-#...##.#####..#";
  auto* clip = Keep(PatternClip(pattern, 4, 120));
  // Each bar of a 4 s row (1/30 s) grows louder to its end: a growing take changes its height.
  auto* capture = Keep(RampClip(10, kRate / 30, false));
  using Script = std::function<void(ImitorAudioVisualizer&, const std::function<void()>& redraw)>;
  // Each script runs twice, once per view. It calls `redraw` wherever a partial redraw is to
  // happen, and for `once` that call does nothing.
  struct Case {
    const char* what;
    Script script;
  };
  // Moves the line in 41 positions, both ends included. From 0 to 1 each step passes three bars,
  // so a redraw has several bars to recolour.
  auto sweep = [](ImitorAudioVisualizer& v, const std::function<void()>& redraw, float from, float to) {
    for (int k = 0; k <= 40; ++k) {
      v.SetProgress(from + (to - from) * static_cast<float>(k) / 40);
      redraw();
    }
  };
  const Case cases[] = {
      {"a static clip played forwards, then the line jumps back",
       [&](ImitorAudioVisualizer& v, auto& redraw) {
         v.SetClip(clip);
         redraw();
         sweep(v, redraw, 0, 1);
         // The jump from 1 back to 0.3 must return the bars right of the line from the played
         // colour to the sound colour.
         v.SetProgress(0.3f);
       }},
      {"the line hidden and shown while it moves, then a colour changed",
       [&](ImitorAudioVisualizer& v, auto& redraw) {
         v.SetClip(clip);
         sweep(v, redraw, 0.2f, 0.5f);
         v.SetProgressVisible(false);
         sweep(v, redraw, 0.5f, 0.6f);
         v.SetProgressVisible(true);
         redraw();
         // The colour is a plain field, set without a call to the view. Bars right of the line,
         // which the move to 0.7 doesn't pass, must still take the new colour.
         v.soundColor = {1, 1, 0, 1};
         v.SetProgress(0.7f);
       }},
      {"the view resized",
       [&](ImitorAudioVisualizer& v, auto& redraw) {
         v.SetClip(clip);
         v.SetProgress(0.5f);
         redraw();
         // The bars now share 600 px and a lower row, so every quad moves. The progress set next
         // is the same 0.5, so the size alone has to bring that about.
         ui::RectTransform::Of(v.gameObject()).Place({0, 0}, {0, 0}, {616, 80});
         v.SetProgress(0.5f);
       }},
      {"a live take growing under a line that stands at the end",
       [&](ImitorAudioVisualizer& v, auto& redraw) {
         v.SetRecording(capture, 4);
         for (int at = 0; at <= 4 * kRate; at += 37) {
           // The line stays at 1, so only the bars reached by the new frames change between
           // redraws.
           v.UpdateRecording(capture, at, 1);
           redraw();
         }
       }},
      {"a live take growing frame by frame, then the finished take",
       [&](ImitorAudioVisualizer& v, auto& redraw) {
         v.SetRecording(capture, 4);
         redraw();
         for (int at = 0; at <= 4 * kRate; at += 37) {
           v.UpdateRecording(capture, at, static_cast<float>(at) / (4.0f * kRate));
           if (at == 37 * 30) v.SetProgressVisible(false);
           if (at == 37 * 60) v.SetProgressVisible(true);
           redraw();
         }
         // The row now stands for the whole 10 s capture instead of 4 s, so no bar from the live
         // take can be kept.
         v.SetRecording(capture);
         redraw();
         v.SetProgress(0.5f);
       }},
      {"a live take whose line steps back, then cleared",
       [&](ImitorAudioVisualizer& v, auto& redraw) {
         v.SetRecording(capture, 4);
         v.UpdateRecording(capture, 2 * kRate, 0.5f);
         redraw();
         // The take grows by 100 frames while the line steps back, so the mesh has to shrink
         // although more has been recorded.
         v.UpdateRecording(capture, 2 * kRate + 100, 0.3f);
         redraw();
         v.UpdateRecording(capture, 3 * kRate, 0.75f);
         redraw();
         v.Clear();
         redraw();
         v.SetProgress(0.4f);
       }},
  };
  for (const Case& c : cases) {
    // The resize case leaves both views smaller, so each case starts from the full size again.
    // Other state, such as the changed sound colour, carries over to both views alike.
    for (ImitorAudioVisualizer* v : {view, once})
      ui::RectTransform::Of(v->gameObject()).Place({0, 0}, {0, 0}, {1016, 100});
    c.script(*view, [&] { view->RebuildMeshNow(); });
    c.script(*once, [] {});
    // Scripts may end on a change without a redraw, so both views are drawn once more before they
    // are compared.
    view->RebuildMeshNow();
    once->RebuildMeshNow();
    const ui::Mesh &stepwise = view->mesh(), &whole = once->mesh();
    // This must stop the test on a mismatch, since the loop below indexes both meshes by the size
    // of one.
    ASSERT_EQ(stepwise.vertices.size(), whole.vertices.size()) << c.what;
    EXPECT_EQ(stepwise.indices, whole.indices) << c.what;
    for (std::size_t i = 0; i < whole.vertices.size(); ++i) {
      const ui::UIVertex &a = stepwise.vertices[i], &b = whole.vertices[i];
      EXPECT_TRUE(a.position.x == b.position.x && a.position.y == b.position.y && a.color == b.color &&
                  a.uv0.x == b.uv0.x && a.uv0.y == b.uv0.y)
          << c.what << ": vertex " << i;
    }
  }
}

TEST_F(WaveformTest, ClearForgetsTheClipAndLeavesTheLineAtTheLeftInset) {
  view->SetClip(Keep(PatternClip("###", 4)));
  view->SetProgress(0.7f);
  view->Clear();
  EXPECT_EQ(view->clip(), nullptr);
  EXPECT_TRUE(view->waveformData().empty());
  const ui::Mesh& m = Mesh();
  ASSERT_EQ(m.vertices.size(), 4u);
  Quad line = QuadAt(m, 0);
  // Clear also resets the progress: the line's centre is back at the inset, not 700 px to the
  // right of it.
  EXPECT_FLOAT_EQ((line.x0 + line.x1) / 2, view->GetPixelAdjustedRect().x + 8);
  view->SetProgressVisible(false);
  EXPECT_TRUE(Mesh().vertices.empty());
}

}  // namespace
}  // namespace hummbox::match::test
