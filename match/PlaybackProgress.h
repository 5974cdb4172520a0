// PlaybackProgress: follows a source's playback in a waveform view, frame by frame, until the
// source stops (or goes), then shows the view full. The reference sound and the takes use it.
// The manager that plays keeps it as a member, so it lives as long as the routine it runs.
//
// Needs: platform/audio (AudioSource), platform/engine (Routine), match/ImitorAudioVisualizer.
#pragma once

#include "platform/audio/AudioSource.h"
#include "platform/engine/Object.h"
#include "platform/engine/Routine.h"

namespace hummbox::match {

class ImitorAudioVisualizer;

class PlaybackProgress {
 public:
  engine::Handle<audio::AudioSource> source;
  engine::Handle<ImitorAudioVisualizer> view;  // optional

  // Ends on the first frame the source is missing or not playing.
  engine::Routine Follow() const;
};

}  // namespace hummbox::match
