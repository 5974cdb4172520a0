// ImitorAudioVisualizer: the waveform view of a clip, a screen graphic drawing one vertical bar
// per equal slice of the clip's time line, each as tall as the loudest sample in its slice.
// Bars are coloured by sound or silence and, for sound, by whether the progress line has passed
// them. Static mode shows a whole clip (the reference sound, a take played back); live mode
// grows a take from the left while the microphone still records, up to the recording progress.
// It never owns the clips it shows; a clip is analysed once per call, never per frame (a live take
// reads only the frames added since its last update), and the mesh is rebuilt only when something
// changed: a moving progress line or a growing take rewrites only the bars it touches.
//
// Needs: platform/ui (Graphic), platform/audio (AudioClip).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/engine/Object.h"
#include "platform/ui/Graphic.h"

namespace hummbox::match {

class ImitorAudioVisualizer : public ui::Graphic {
 public:
  // Designer-set.
  std::int32_t sampleCount = 120;        // bars; below 1 counts as 1
  float waveformPadding = 8;             // pixels at the left and right ends; minimum 0
  float minimumBarHeight = 2;            // pixels; minimum 0
  float silenceThreshold = 0.08f;        // 0 to 1: a bar whose peak reaches this holds sound
  float minimumSoundDuration = 0.05f;    // seconds, minimum 0: shorter runs of sound become silence
  float minimumSilenceDuration = 0.05f;  // seconds, minimum 0: inner silences up to this long become sound
  float progressLineWidth = 3;           // pixels; minimum 0
  bool showProgressLine = true;
  ui::Color soundColor{0.2f, 0.7f, 1, 1};
  ui::Color playedColor{0.2f, 0.65f, 0.95f, 1};
  ui::Color silenceColor{0.12f, 0.12f, 0.16f, 1};
  ui::Color progressLineColor{1, 0.05f, 0.05f, 1};

  float Progress() const { return progress_; }
  void SetProgress(float progress);  // clamped to [0, 1]

  // Static display of a whole clip (none allowed).
  void SetClip(audio::AudioClip* clip);
  void SetPlayback(audio::AudioClip* clip) { SetClip(clip); }
  // A finished take; none clears the view.
  void SetRecording(audio::AudioClip* clip);
  // Live start: the row stands for `visualDuration` seconds, nothing recorded yet.
  void SetRecording(audio::AudioClip* clip, float visualDuration);
  void UpdateRecording(audio::AudioClip* clip, int samplePosition, float recordingProgress);
  void Clear();
  void SetProgressVisible(bool visible);
  float TimelineDuration() const { return timelineDuration_; }

  // The time line has no pre-roll.
  void SetTimeline(audio::AudioClip* clip, float /*preRollDuration*/) { SetClip(clip); }
  void SetPreRollDuration(float /*duration*/) { ResetTimeline(); }
  void ResetTimeline();
  float ClipStartNormalized() const { return 0; }
  float TimelinePreRollDuration() const { return 0; }

  audio::AudioClip* clip() const { return audioClip_.Get(); }
  bool isLive() const { return live_; }
  int recordedSampleCount() const { return recordedSampleCount_; }
  // One peak in [0, 1] per bar, and whether each bar holds sound (empty without a clip).
  const std::vector<float>& waveformData() const { return waveformData_; }
  const std::vector<bool>& soundBars() const { return soundBars_; }

 protected:
  // Holds the designer values to their minimums and ranges.
  void Awake() override;
  void OnPopulateMesh(ui::VertexHelper& vh) override;
  void OnUpdateMesh(ui::VertexHelper& vh) override;

 private:
  // Where the bars and the progress line stand in the graphic's rectangle.
  struct Row {
    float left = 0, slot = 0, line = 0, bottom = 0, top = 0, cy = 0, height = 0;
    float BarStart(int i) const { return left + slot * static_cast<float>(i); }
    float BarEnd(int i) const { return BarStart(i) + slot * 0.75f; }
  };
  // The designer values the bars' quads were drawn with.
  struct Look {
    float padding = 0, minimumHeight = 0;
    ui::Color sound, played, silence;
    friend bool operator==(const Look&, const Look&) = default;
  };
  // What the mesh holds: its bar quads come first, then the progress line when shown.
  struct Drawn {
    bool valid = false, live = false, line = false;
    ui::Rect rect;
    Look look;
    int bars = 0, quads = 0;
    float progressAt = 0;
  };
  Row RowIn(const ui::Rect& r) const;
  Look CurrentLook() const;
  // The first bar whose right end lies right of `x` (the bar count when none).
  int FirstBarEndingAfter(const Row& row, float x) const;
  // Bar i's quad; false for a live take's bar at or right of the line, which is not drawn.
  bool BarQuad(const Row& row, int i, ui::Vec2& lo, ui::Vec2& hi, ui::Color32& color) const;
  // Appends the drawn bars from bar `from` on.
  void AddBars(ui::VertexHelper& vh, const Row& row, int from) const;
  void AddProgressLine(ui::VertexHelper& vh, const Row& row) const;
  void RememberMesh(const ui::VertexHelper& vh, const Row& row);

  // Once, at the first of waking up or building bars.
  void HoldDesignerValues();
  void BuildBars(int available);
  void MarkSoundRegions(int available);
  int BarsFor(float seconds) const;
  int LiveSpan(const audio::AudioClip& clip) const;

  engine::Handle<audio::AudioClip> audioClip_;
  std::vector<float> waveformData_;
  std::vector<bool> soundBars_;
  // What the last measure covered, so that a growing live take reads only its new frames.
  struct Analysis {
    const audio::AudioClip* clip = nullptr;
    int bars = 0, span = 0, channels = 0, available = 0;
  };
  Analysis analysed_;
  Drawn drawn_;
  int barsChangedFrom_ = 0;  // the first bar whose peak or sound flag changed since the mesh was built
  bool designerValuesHeld_ = false;
  float timelineDuration_ = 0;
  float timelineClipDuration_ = 0;
  int recordedSampleCount_ = 0;
  bool live_ = false;
  float progress_ = 0;
};

}  // namespace hummbox::match
