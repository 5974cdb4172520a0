/*
 * Measures an audio clip into a row of peak bars, marks which bars hold sound, and draws them as
 * quads under a progress line. SetClip, SetRecording and UpdateRecording set the clip and its
 * timeline, then BuildBars fills waveformData_ and has MarkSoundRegions fill soundBars_. To keep
 * updates small, analysed_ records which frames are measured, and drawn_ with barsChangedFrom_
 * records which quads still match. OnUpdateMesh patches the mesh while drawn_ fits and otherwise
 * leaves it to ui::Graphic.
 */
#include "match/ImitorAudioVisualizer.h"

#include <algorithm>
#include <cmath>

#include "match/DesignerMinimum.h"
#include "platform/engine/Device.h"
#include "platform/engine/Text.h"

namespace hummbox::match {

namespace {

// The largest magnitude in `samples`, at least `peak`, in eight lanes at once (the largest of
// them is the same, NaNs passed over as std::max does).
float PeakOf(std::span<const float> samples, float peak) {
  constexpr std::size_t kLanes = 8;
  float lanes[kLanes];
  // Starting each lane at `peak` carries an earlier measurement on; an empty span returns `peak`
  // itself.
  std::fill(std::begin(lanes), std::end(lanes), peak);
  std::size_t k = 0;
  for (; k + kLanes <= samples.size(); k += kLanes)
    for (std::size_t l = 0; l < kLanes; ++l) lanes[l] = std::max(lanes[l], std::fabs(samples[k + l]));
  for (; k < samples.size(); ++k) lanes[0] = std::max(lanes[0], std::fabs(samples[k]));
  return *std::max_element(std::begin(lanes), std::end(lanes));
}

}  // namespace

void ImitorAudioVisualizer::Awake() {
  ui::Graphic::Awake();
  HoldDesignerValues();
}

void ImitorAudioVisualizer::HoldDesignerValues() {
  // Runs once, from Awake or BuildBars, whichever comes first, so a bad value is warned about
  // once; values assigned later are not checked.
  if (designerValuesHeld_) return;
  designerValuesHeld_ = true;
  engine::Log& log = device().log();
  constexpr std::string_view tag = "[ImitorAudioVisualizer] ";
  DesignerMinimum::Enforce(log, tag, "waveformPadding", waveformPadding, 0.0f);
  DesignerMinimum::Enforce(log, tag, "minimumBarHeight", minimumBarHeight, 0.0f);
  DesignerMinimum::EnforceRange(log, tag, "silenceThreshold", silenceThreshold, 0.0f, 1.0f);
  DesignerMinimum::Enforce(log, tag, "minimumSoundDuration", minimumSoundDuration, 0.0f);
  DesignerMinimum::Enforce(log, tag, "minimumSilenceDuration", minimumSilenceDuration, 0.0f);
  DesignerMinimum::Enforce(log, tag, "progressLineWidth", progressLineWidth, 0.0f);
}

void ImitorAudioVisualizer::SetProgress(float progress) {
  // std::clamp would pass NaN through, and the line's position would become NaN with it.
  progress_ = std::isnan(progress) ? 0.0f : std::clamp(progress, 0.0f, 1.0f);
  SetVerticesDirty();
}

void ImitorAudioVisualizer::SetProgressVisible(bool visible) {
  showProgressLine = visible;
  SetVerticesDirty();
}

void ImitorAudioVisualizer::SetClip(audio::AudioClip* clip) {
  analysed_ = {};
  audioClip_ = clip;
  live_ = false;
  recordedSampleCount_ = clip ? clip->samples() : 0;
  timelineClipDuration_ = clip ? clip->length() : 0;
  timelineDuration_ = std::max(0.0f, timelineClipDuration_);
  BuildBars(recordedSampleCount_);
  SetProgress(0);
}

void ImitorAudioVisualizer::SetRecording(audio::AudioClip* clip) {
  if (!clip) {
    Clear();
    return;
  }
  SetClip(clip);
}

void ImitorAudioVisualizer::SetRecording(audio::AudioClip* clip, float visualDuration) {
  if (!clip) {
    Clear();
    return;
  }
  analysed_ = {};
  audioClip_ = clip;
  recordedSampleCount_ = 0;
  live_ = true;
  timelineClipDuration_ = timelineDuration_ = std::max(0.0f, visualDuration);
  BuildBars(0);
  SetProgress(0);
}

// Frames the whole row stands for: a 3 s timeline at 16000 Hz gives 48000. This may exceed the
// clip, so callers clamp it.
int ImitorAudioVisualizer::LiveSpan(const audio::AudioClip& clip) const {
  if (timelineClipDuration_ > 0 && clip.frequency() > 0)
    return static_cast<int>(engine::text::RoundHalfToEven(
        static_cast<double>(timelineClipDuration_ * static_cast<float>(clip.frequency()))));
  return clip.samples();
}

void ImitorAudioVisualizer::UpdateRecording(audio::AudioClip* clip, int samplePosition, float recordingProgress) {
  if (!clip) return;
  audioClip_ = clip;
  live_ = true;
  int frames = clip->samples();
  int available = std::min(std::clamp(samplePosition, 0, frames), std::clamp(LiveSpan(*clip), 0, frames));
  recordedSampleCount_ = available;
  BuildBars(available);
  SetProgress(recordingProgress);
}

void ImitorAudioVisualizer::Clear() {
  analysed_ = {};
  audioClip_.Reset();
  waveformData_.clear();
  soundBars_.clear();
  live_ = false;
  recordedSampleCount_ = 0;
  timelineClipDuration_ = timelineDuration_ = 0;
  SetProgress(0);
}

void ImitorAudioVisualizer::ResetTimeline() {
  timelineDuration_ = std::max(0.0f, timelineClipDuration_);
  SetVerticesDirty();
}

void ImitorAudioVisualizer::BuildBars(int available) {
  HoldDesignerValues();  // a view first shown while hidden has not woken yet
  SetVerticesDirty();
  const audio::AudioClip* clip = audioClip_.Get();
  const int n = std::max(1, sampleCount);
  const int frames = clip ? clip->samples() : 0, channels = clip ? clip->channels() : 0;
  int span = frames;
  if (clip && live_ && timelineClipDuration_ > 0 && clip->frequency() > 0)
    span = std::clamp(LiveSpan(*clip), 1, frames);
  // A live take only grows: each bar keeps the peak of the frames it had at the last update, so
  // each update reads only the frames added since (the result is the same).
  const bool grows = live_ && clip == analysed_.clip && n == analysed_.bars && span == analysed_.span &&
                     channels == analysed_.channels && available >= analysed_.available &&
                     static_cast<int>(waveformData_.size()) == n;
  const int measured = grows ? analysed_.available : 0;  // frames already measured
  // Cleared first, so that an early return below leaves no measurement to build on and the next
  // call starts over.
  analysed_ = {};
  if (!clip || frames < 1 || channels < 1) {
    barsChangedFrom_ = 0;
    waveformData_.clear();
    soundBars_.clear();
    return;
  }
  if (!grows) {
    barsChangedFrom_ = 0;
    waveformData_.assign(static_cast<std::size_t>(n), 0.0f);
    soundBars_.assign(static_cast<std::size_t>(n), false);
  }
  available = std::clamp(available, 0, frames);
  if (available == 0) return;
  available = std::min(available, span);
  recordedSampleCount_ = available;

  const float s = static_cast<float>(span), nf = static_cast<float>(n);
  // Bar i runs from here to the next bar's start: 10 frames in 4 bars start at 0, 2, 5 and 7.
  auto sliceStart = [&](int i) { return static_cast<int>(std::floor(static_cast<float>(i) / nf * s)); };
  auto sliceEnd = [&](int i, int j) {
    return std::max(j + 1, static_cast<int>(std::floor(static_cast<float>(i + 1) / nf * s)));
  };
  // Bars that end within the measured frames are final. With 10 frames, 4 bars and 6 frames
  // measured, bars 0 and 1 end at 2 and 5, so work resumes at bar 2.
  int first = 0;  // the first bar still open
  while (first < n && sliceEnd(first, sliceStart(first)) <= measured) ++first;
  barsChangedFrom_ = std::min(barsChangedFrom_, first);
  const std::span<const float> samples = clip->data();
  if (samples.size() < static_cast<std::size_t>(available) * static_cast<std::size_t>(channels)) {
    waveformData_.assign(static_cast<std::size_t>(n), 0.0f);
    soundBars_.assign(static_cast<std::size_t>(n), false);
    barsChangedFrom_ = 0;
    return;
  }
  for (int i = first; i < n; ++i) {
    const int j = sliceStart(i);
    if (j >= available) break;  // this bar and the ones after it have no frames yet
    const int e = std::min(sliceEnd(i, j), available);
    // Only new frames are read; the stored peak stands for the older ones. Going from 6 to 9
    // frames in that example, bar 2 reads frame 6 and bar 3 frames 7 and 8.
    const float peak = PeakOf(samples.subspan(static_cast<std::size_t>(std::max(j, measured)) * channels,
                                              static_cast<std::size_t>(e - std::max(j, measured)) * channels),
                              waveformData_[static_cast<std::size_t>(i)]);  // of the frames before `measured`
    waveformData_[static_cast<std::size_t>(i)] = std::clamp(peak, 0.0f, 1.0f);
  }
  analysed_ = {clip, n, span, channels, available};
  MarkSoundRegions(available);
}

// Rounds up to whole bars, at least 1: 0.25 s on a 4 s timeline of 50 bars is 3.125, so 4.
int ImitorAudioVisualizer::BarsFor(float seconds) const {
  const audio::AudioClip* clip = audioClip_.Get();
  if (seconds <= 0 || !clip || clip->frequency() <= 0 || timelineDuration_ <= 0) return 1;
  float n = static_cast<float>(waveformData_.size());
  return std::max(1, static_cast<int>(std::ceil(seconds / timelineDuration_ * n)));
}

void ImitorAudioVisualizer::MarkSoundRegions(int available) {
  const int n = static_cast<int>(waveformData_.size());
  if (n == 0) {
    soundBars_.clear();
    return;
  }
  if (static_cast<int>(soundBars_.size()) != n) soundBars_.assign(static_cast<std::size_t>(n), false);
  const audio::AudioClip* clip = audioClip_.Get();
  int recorded = 0;
  if (timelineDuration_ > 0 && clip && clip->frequency() > 0) {
    float bars = std::ceil(static_cast<float>(available) / static_cast<float>(clip->frequency()) / timelineDuration_ *
                           static_cast<float>(n));
    recorded = static_cast<int>(std::clamp(bars, 0.0f, static_cast<float>(n)));
  }
  for (int i = 0; i < n; ++i) {
    // The `recorded` test keeps unreached bars silent even with a threshold of 0, which their peak
    // of 0 would meet.
    const bool sound = i < recorded && waveformData_[i] >= silenceThreshold;
    if (soundBars_[i] == sound) continue;
    soundBars_[i] = sound;
    barsChangedFrom_ = std::min(barsChangedFrom_, i);
  }
  // Short runs are smoothed only in a finished clip, as the last run of a live take may still
  // grow. BuildBars has already set barsChangedFrom_ to 0 in that case, so the fills below need
  // not lower it.
  if (live_) return;

  // Runs of one kind: [start, end) with `sound` telling which.
  auto forEachRun = [&](auto&& visit) {
    for (int start = 0; start < n;) {
      int end = start;
      while (end < n && soundBars_[end] == soundBars_[start]) ++end;
      visit(start, end, static_cast<bool>(soundBars_[start]));
      start = end;
    }
  };
  // Short sounds go before gaps are closed. With m = 3, g = 2 and runs of 3 sound, 2 silent, 1
  // sound, 2 silent, 3 sound, the lone bar is dropped and a 5-bar gap stays; the other order would
  // turn all 11 bars into sound.
  if (int m = BarsFor(minimumSoundDuration); m >= 2)
    forEachRun([&](int start, int end, bool sound) {
      if (sound && end - start < m) std::fill(soundBars_.begin() + start, soundBars_.begin() + end, false);
    });
  // Leading and trailing silence stays, as only a gap between two sounds is closed. BarsFor
  // returns at least 1, so a single silent bar is closed even with a zero minimum.
  if (int g = BarsFor(minimumSilenceDuration); g >= 1)
    forEachRun([&](int start, int end, bool sound) {
      if (!sound && start > 0 && end < n && end - start <= g)
        std::fill(soundBars_.begin() + start, soundBars_.begin() + end, true);
    });
}

ImitorAudioVisualizer::Row ImitorAudioVisualizer::RowIn(const ui::Rect& r) const {
  const float w = std::max(0.0f, r.width - 2 * waveformPadding);
  Row row;
  row.left = r.x + waveformPadding;
  row.line = row.left + w * progress_;
  row.bottom = r.y;
  row.top = r.y + r.height;
  row.cy = r.y + r.height / 2;
  row.height = r.height;
  if (!waveformData_.empty()) row.slot = w / static_cast<float>(waveformData_.size());
  return row;
}

ImitorAudioVisualizer::Look ImitorAudioVisualizer::CurrentLook() const {
  // A setting that shapes or colours a bar's quad belongs here, or changing it would not force a
  // full redraw. The progress line's width and colour are left out because its quad is replaced on
  // each update.
  return {waveformPadding, minimumBarHeight, soundColor, playedColor, silenceColor};
}

bool ImitorAudioVisualizer::BarQuad(const Row& row, int i, ui::Vec2& lo, ui::Vec2& hi, ui::Color32& color) const {
  const float x0 = row.BarStart(i);
  float x1 = row.BarEnd(i);
  if (live_) {
    // The skipped bars are those at the end of the row, so quad k still belongs to bar k, which
    // OnUpdateMesh relies on when it truncates.
    if (x0 >= row.line) return false;
    x1 = std::min(x1, row.line);
  }
  const bool isSound = i < static_cast<int>(soundBars_.size()) && soundBars_[i];
  // A bar counts as played once the line has reached its end. The cut above puts a live bar's x1
  // at or before the line, so live sound bars take playedColor.
  color = ui::Color32::From(!isSound ? silenceColor : (x1 <= row.line ? playedColor : soundColor));
  const float h = std::max(minimumBarHeight, row.height * waveformData_[static_cast<std::size_t>(i)]);
  lo = {x0, row.cy - h / 2};
  hi = {x1, row.cy + h / 2};
  return true;
}

void ImitorAudioVisualizer::AddBars(ui::VertexHelper& vh, const Row& row, int from) const {
  ui::Vec2 lo, hi;
  ui::Color32 color;
  for (int i = from; i < static_cast<int>(waveformData_.size()); ++i)
    if (BarQuad(row, i, lo, hi, color)) vh.AddQuad(lo, hi, color, {0, 0}, {0, 0});
}

void ImitorAudioVisualizer::AddProgressLine(ui::VertexHelper& vh, const Row& row) const {
  if (!showProgressLine) return;
  const float half = progressLineWidth / 2;
  vh.AddQuad({row.line - half, row.bottom}, {row.line + half, row.top}, ui::Color32::From(progressLineColor), {0, 0},
             {0, 0});
}

void ImitorAudioVisualizer::RememberMesh(const ui::VertexHelper& vh, const Row& row) {
  const int bars = static_cast<int>(waveformData_.size());
  drawn_ = {.valid = true,
            .live = live_,
            .line = showProgressLine,
            .rect = GetPixelAdjustedRect(),
            .look = CurrentLook(),
            .bars = bars,
            .quads = vh.currentVertCount() / 4 - (showProgressLine ? 1 : 0),
            .progressAt = row.line};
  barsChangedFrom_ = bars;
}

void ImitorAudioVisualizer::OnPopulateMesh(ui::VertexHelper& vh) {
  vh.Clear();
  const Row row = RowIn(GetPixelAdjustedRect());
  AddBars(vh, row, 0);
  AddProgressLine(vh, row);  // after the bars, so it lies on top
  RememberMesh(vh, row);
}

int ImitorAudioVisualizer::FirstBarEndingAfter(const Row& row, float x) const {
  const int n = static_cast<int>(waveformData_.size());
  // The division gives a first guess and the loops settle it by BarEnd: with left 0, slot 10 and x
  // 25 the guess is bar 2, moved on to 3 if BarEnd(2) is 25 or less.
  int i = row.slot > 0
              ? static_cast<int>(std::clamp(std::floor((x - row.left) / row.slot), 0.0f, static_cast<float>(n)))
              : 0;
  while (i > 0 && row.BarEnd(i - 1) > x) --i;
  while (i < n && row.BarEnd(i) <= x) ++i;
  return i;
}

void ImitorAudioVisualizer::OnUpdateMesh(ui::VertexHelper& vh) {
  const ui::Rect r = GetPixelAdjustedRect();
  const Row row = RowIn(r);
  const int n = static_cast<int>(waveformData_.size());
  // The vertex count checks that vh still holds the mesh drawn_ describes; positions that are not
  // finite cannot be turned into bar indices.
  const bool same = drawn_.valid && drawn_.live == live_ && drawn_.rect == r && drawn_.bars == n &&
                    drawn_.look == CurrentLook() && std::isfinite(row.slot) && std::isfinite(row.line) &&
                    vh.currentVertCount() == (drawn_.quads + (drawn_.line ? 1 : 0)) * 4;
  if (!same) {
    ui::Graphic::OnUpdateMesh(vh);
    return;
  }
  // Only the bars whose peak or sound changed, or that the line passed on its way, are drawn again.
  const float low = std::min(drawn_.progressAt, row.line), high = std::max(drawn_.progressAt, row.line);
  const int from = std::min(barsChangedFrom_, FirstBarEndingAfter(row, low));
  // The line's quad is the last one, so it must go before bars are cut or appended; a quad is 4
  // vertices and 6 indices.
  if (drawn_.line) vh.Truncate(drawn_.quads * 4, drawn_.quads * 6);
  if (live_) {
    // A live take draws the bars left of the line, the last one cut by it.
    const int keep = std::min(from, drawn_.quads);
    // The bar that the old line cut ends after `low`, so it is not kept and gets its new width.
    vh.Truncate(keep * 4, keep * 6);
    AddBars(vh, row, keep);
  } else {
    // A bar changes colour when the line crosses its end: with ends at 10, 20, 30 and so on,
    // moving from 30 to 55 redraws bars 3 and 4. After a data change the redraw runs to the last
    // bar.
    const int to = barsChangedFrom_ < n ? n : FirstBarEndingAfter(row, high);
    ui::Vec2 lo, hi;
    ui::Color32 color;
    // Outside a live take BarQuad accepts each bar, so bar i is quad i.
    for (int i = from; i < to; ++i)
      if (BarQuad(row, i, lo, hi, color)) vh.SetQuad(i * 4, lo, hi, color, {0, 0}, {0, 0});
  }
  AddProgressLine(vh, row);
  RememberMesh(vh, row);
}

}  // namespace hummbox::match
