// The take transfer of ImitorVotingManager: upload, the host's checks and relay, reassembly on
// every device, and the per-round upload gate.
#include <algorithm>
#include <utility>
#include <vector>

#include "match/ImitorGameManager.h"
#include "match/ImitorPlayer.h"
#include "match/ImitorVotingManager.h"
#include "match/MatchRoster.h"
#include "match/Pcm16Codec.h"
#include "platform/engine/Log.h"
#include "platform/engine/Text.h"
#include "platform/net/NetCore.h"
#include "platform/net/NetObject.h"

namespace hummbox::match {

using audio::AudioClip;
using engine::text::Format;

namespace {
// A plain C string, so one side of each + must be a std::string; that is why it is wrapped before
// being joined to a literal.
constexpr const char* kTag = "[ImitorVotingManager] ";
}  // namespace

// Gives no bytes for a null or empty clip. The sample count is frames times channels, widened to
// 64 bits before multiplying so that it cannot overflow: 48000 stereo frames make 96000 samples
// and 192000 bytes.
std::optional<std::vector<std::uint8_t>> ImitorVotingManager::ConvertAudioClipToPcm16(const AudioClip* clip) {
  if (!clip) return std::nullopt;
  std::int64_t n = std::int64_t{clip->samples()} * clip->channels();
  if (n <= 0) return std::nullopt;
  std::span<const float> samples = clip->data();
  // Receivers compare the payload with the clip's frame and channel counts, so a buffer of another
  // size would be dropped by them after a full transfer.
  if (samples.size() != static_cast<std::size_t>(n)) {
    engine::LogError(std::string(kTag) + "AudioClip.GetData failed to read the recording's samples.");
    return std::nullopt;
  }
  return Pcm16Codec::Encode(samples);
}

// Runs on the recording device. True means that every chunk was handed to the network call, not
// that the host accepted them; the host's refusals do not come back here.
bool ImitorVotingManager::UploadLocalRecording(std::int32_t playerIndex, AudioClip* recording) {
  if (!IsSpawned()) {
    engine::LogWarning("[ImitorVotingManager] Cannot upload recording because VotingManager is not spawned.");
    return false;
  }
  if (!recording) {
    engine::LogError("[ImitorVotingManager] Cannot upload a null recording.");
    return false;
  }
  if (playerIndex < 0) {
    engine::LogError(kTag + Format("Invalid player index: {0}", playerIndex));
    return false;
  }
  // Stored before anything is sent, so this device can play its take even when the upload fails.
  SetPlayerRecording(playerIndex, recording, false);
  auto payload = ConvertAudioClipToPcm16(recording);
  if (!payload || payload->empty()) {
    engine::LogError("[ImitorVotingManager] Could not convert recording to PCM16.");
    return false;
  }
  std::size_t length = payload->size();
  // RebuildReceivedRecording applies the same limit, so a larger take would cross the network only
  // to be dropped.
  if (length > static_cast<std::size_t>(MaxRecordingBytes)) {
    engine::LogError("[ImitorVotingManager] Recording is too large: " + Format("{0} bytes.", length));
    return false;
  }
  // The division rounds up: with a chunk size of 1000, 2500 bytes would make 3 chunks, the last of
  // 500. The host drops chunks whose total is above the same maximum.
  std::int64_t chunks = Pcm16Codec::ChunkCount(length, RecordingChunkSize);
  if (chunks < 1 || chunks > MaxRecordingChunks) {
    engine::LogError("[ImitorVotingManager] Invalid recording chunk count: " + Format("{0}", chunks));
    return false;
  }
  engine::LogInfo(kTag + Format("Uploading Player {0}. ", playerIndex + 1) +
                  Format("Length: {0:0.00}s | ", recording->length()) + Format("Bytes: {0} | ", length) +
                  Format("Chunks: {0}", chunks));
  auto total = static_cast<std::int32_t>(chunks);
  // Each chunk repeats the whole metadata, so the host can check each message by itself and a
  // receiver can start a take from whichever chunk arrives first.
  for (std::int32_t k = 0; k < total; ++k) {
    auto slice = Pcm16Codec::Chunk(*payload, RecordingChunkSize, static_cast<std::size_t>(k));
    UploadRecordingChunkServerRpc(playerIndex, recording->channels(), recording->frequency(), recording->samples(), k,
                                  total, net::Bytes(std::vector<std::uint8_t>(slice.begin(), slice.end())));
  }
  return true;
}

// Host side of an upload. The message's own fields are checked first, then the sender's player,
// and only then is upload state created, so a chunk refused by those checks leaves no entry
// behind. Accepted chunks are relayed at once; the host's upload state keeps their indices, not
// their bytes.
void ImitorVotingManager::OnUploadRecordingChunk(std::int32_t playerIndex, std::int32_t channels,
                                                 std::int32_t frequency, std::int32_t sampleFrames,
                                                 std::int32_t chunkIndex, std::int32_t totalChunks, net::Bytes data,
                                                 net::ClientId sender) {
  ImitorGameManager* gm = gameManager.Get();
  if (!data || !gm) return;
  // What a sender gets refused for is logged through the network layer, a few lines a second per
  // client at most: a peer that keeps sending bad chunks cannot flood the log.
  auto refuse = [this, sender](const std::string& text) {
    if (net::NetCore* net = core())
      net->WarnAbout(sender, text);
    else
      engine::LogWarning(text);
  };
  if (data->empty()) return;
  if (data->size() > static_cast<std::size_t>(RecordingChunkSize)) {
    refuse("[ImitorVotingManager] Recording chunk rejected because it exceeds the maximum chunk size.");
    return;
  }
  if (sampleFrames <= 0 || frequency < 8000 || frequency > 96000 || (channels != 1 && channels != 2)) return;
  // Indices count from 0, so a total of 3 admits 0, 1 and 2. The completion test below relies on
  // this range.
  if (chunkIndex >= totalChunks || chunkIndex < 0 || totalChunks < 1 || totalChunks > MaxRecordingChunks) return;
  ImitorPlayer* player = gm->GetPlayer(sender);
  if (!player) {
    refuse("[ImitorVotingManager] Upload rejected. Client " + Format("{0} has no player.", sender));
    return;
  }
  // The index in the message must be that of the sender's own player, so one client cannot fill
  // another player's take.
  if (player->PlayerIndex() != playerIndex) {
    refuse(kTag + Format("Client {0} tried to upload ", sender) + Format("Player {0}'s audio.", playerIndex + 1));
    return;
  }
  // The sender's first accepted chunk fixes the metadata that its later chunks must match. The
  // entry stays after completion, until a reset or the client's disconnect, so a take of a
  // different shape is refused until then.
  auto [it, created] = serverUploads.try_emplace(sender);
  ServerUploadState& upload = it->second;
  if (created) upload = {sender, playerIndex, channels, frequency, sampleFrames, totalChunks, {}};
  if (upload.PlayerIndex != playerIndex || upload.Channels != channels || upload.Frequency != frequency ||
      upload.SampleFrames != sampleFrames || upload.TotalChunks != totalChunks) {
    refuse("[ImitorVotingManager] Invalid upload metadata from " + Format("client {0}.", sender));
    return;
  }
  // A repeated index is neither relayed nor counted, which lets the size of the set stand for
  // progress.
  if (!upload.ReceivedChunks.insert(chunkIndex).second) return;
  // Stamped for new chunks only, so repeats do not make a stalled upload look active to
  // LastUploadChunkTime.
  if (net::NetCore* net = core()) lastUploadChunkAt[sender] = net->ServerTime();
  // The bytes are moved into the relay, so `data` must not be used after this call.
  ReceiveRecordingChunkClientRpc(playerIndex, channels, frequency, sampleFrames, chunkIndex, totalChunks,
                                 std::move(data));
  // Indices are unique and within range, so a full count means that none is missing: for a total
  // of 3, chunks 2 and 0 give a size of 2, and chunk 1 completes the take.
  if (static_cast<std::int32_t>(upload.ReceivedChunks.size()) == upload.TotalChunks) {
    uploadedRecordingClients.insert(sender);
    engine::LogInfo(kTag + Format("Player {0} upload complete. ", playerIndex + 1) +
                    Format("{0}/", uploadedRecordingClients.size()) + Format("{0}", GetValidConnectedPlayerCount()));
  }
}

// Collects relayed chunks per player, in whatever order they come, and hands the set over for
// rebuilding once it holds the announced number.
void ImitorVotingManager::OnReceiveRecordingChunk(std::int32_t playerIndex, std::int32_t channels,
                                                  std::int32_t frequency, std::int32_t sampleFrames,
                                                  std::int32_t chunkIndex, std::int32_t totalChunks, net::Bytes data) {
  if (!data || data->empty()) return;
  auto [it, created] = incomingRecordings.try_emplace(playerIndex);
  IncomingRecording& record = it->second;
  if (created) {
    record.PlayerIndex = playerIndex;
    record.Channels = channels;
    record.Frequency = frequency;
    record.SampleFrames = sampleFrames;
    record.TotalChunks = totalChunks;
  }
  if (record.Channels != channels || record.Frequency != frequency || record.SampleFrames != sampleFrames ||
      record.TotalChunks != totalChunks) {
    engine::LogWarning("[ImitorVotingManager] Received inconsistent recording data " +
                       Format("for Player {0}.", playerIndex + 1));
    return;
  }
  record.Chunks.try_emplace(chunkIndex, std::move(*data));  // the first copy of a chunk stays
  if (static_cast<std::int64_t>(record.Chunks.size()) != record.TotalChunks) return;
  // Moved out and erased before rebuilding, so a failed rebuild leaves no stale chunks and the
  // player's next chunk starts a new record. `record` refers into the map and is dead after the
  // erase.
  IncomingRecording complete = std::move(record);
  incomingRecordings.erase(it);
  RebuildReceivedRecording(complete);
}

// Checks a full set of chunks, joins them in index order and stores the decoded clip. Each failure
// returns before SetPlayerRecording, so a take stored earlier for the player stays in place.
void ImitorVotingManager::RebuildReceivedRecording(const IncomingRecording& incoming) {
  if (incoming.TotalChunks <= 0) {
    engine::LogError("[ImitorVotingManager] Invalid recording size: " + Format("{0}", 0));
    return;
  }
  std::size_t total = 0;
  // The number of chunks alone does not prove that the indices run from 0 without a gap. Looking
  // each one up does, and it keeps at() below from throwing.
  for (std::int32_t k = 0; k < incoming.TotalChunks; ++k) {
    auto chunk = incoming.Chunks.find(k);
    if (chunk == incoming.Chunks.end()) {
      engine::LogError(kTag + Format("Missing chunk {0} for ", k) + Format("Player {0}.", incoming.PlayerIndex + 1));
      return;
    }
    total += chunk->second.size();
  }
  // Checked before the joined buffer is allocated.
  if (total < 1 || total > static_cast<std::size_t>(MaxRecordingBytes)) {
    engine::LogError("[ImitorVotingManager] Invalid recording size: " + Format("{0}", total));
    return;
  }
  std::vector<std::uint8_t> payload;
  payload.reserve(total);
  for (std::int32_t k = 0; k < incoming.TotalChunks; ++k) {
    const auto& bytes = incoming.Chunks.at(k);
    payload.insert(payload.end(), bytes.begin(), bytes.end());
  }
  // Decoded straight into the new clip: one copy of the samples per take and device.
  if (payload.size() < 2 || payload.size() % 2 != 0) {
    engine::LogError("[ImitorVotingManager] Failed to decode received recording.");
    return;
  }
  std::int64_t samples = static_cast<std::int64_t>(payload.size() / 2);
  // Two channels of 24000 frames call for 48000 samples, which is a payload of 96000 bytes.
  std::int64_t expected = std::int64_t{incoming.Channels} * incoming.SampleFrames;
  if (samples != expected) {
    engine::LogWarning("[ImitorVotingManager] Sample count mismatch for Player " +
                       Format("{0}. ", incoming.PlayerIndex + 1) + Format("Expected {0}, ", expected) +
                       Format("received {0}.", samples));
    return;
  }
  AudioClip* clip = AudioClip::Create(Format("Player_{0}_Recording", incoming.PlayerIndex + 1), incoming.SampleFrames,
                                      incoming.Channels, incoming.Frequency, false);
  // Decoding also fails when the clip's buffer does not hold exactly one sample per byte pair. The
  // clip is not stored yet, so it has to be destroyed here.
  if (!clip || !Pcm16Codec::DecodeInto(payload, clip->mutableData())) {
    engine::LogError(std::string(kTag) + "AudioClip.SetData failed to write the received recording's samples.");
    AudioClip::Destroy(clip);
    return;
  }
  // Marked as owned, so the manager destroys this clip when it is replaced or cleared.
  SetPlayerRecording(incoming.PlayerIndex, clip, true);
  engine::LogInfo("[ImitorVotingManager] Received Player " + Format("{0} recording. ", incoming.PlayerIndex + 1) +
                  Format("Length: {0:0.00}s", clip->length()));
  // Playback waiting for this take starts now that the clip is stored. The exchange resets the
  // index to -1 before the call, so the request is used once.
  if (pendingPlayback == incoming.PlayerIndex) OnPlayRecording(std::exchange(pendingPlayback, -1));
}

// Stores or replaces a player's take. `owned` decides whether the manager destroys the clip later,
// so it must be false for a clip that belongs to something else.
void ImitorVotingManager::SetPlayerRecording(std::int32_t playerIndex, AudioClip* recording, bool owned) {
  if (!recording) {
    engine::LogWarning("[ImitorVotingManager] Cannot register null recording for " +
                       Format("Player {0}.", playerIndex + 1));
    return;
  }
  StoredRecording& entry = playerRecordings[playerIndex];
  // Registering the same clip again must stop here: going on could destroy the very clip being
  // stored, or change who owns it.
  if (entry.clip.Get() == recording) return;
  // A rebuilt take is the manager's own; the local player's take belongs to its player object.
  if (entry.owned) AudioClip::Destroy(entry.clip.Get());
  entry = {recording, owned};
  engine::LogInfo("[ImitorVotingManager] Registered recording for Player " + Format("{0}. ", playerIndex + 1) +
                  Format("Duration: {0:0.00}s", recording->length()));
}

// Destroys the rebuilt clips only; for the others just the entry is dropped.
void ImitorVotingManager::ClearPlayerRecordings() {
  for (auto& [index, entry] : playerRecordings)
    if (entry.owned) AudioClip::Destroy(entry.clip.Get());
  playerRecordings.clear();
}

// Null when nothing is stored for the index.
AudioClip* ImitorVotingManager::GetPlayerRecording(std::int32_t playerIndex) const {
  auto it = playerRecordings.find(playerIndex);
  return it == playerRecordings.end() ? nullptr : it->second.clip.Get();
}

float ImitorVotingManager::GetRecordingDuration(std::int32_t playerIndex) const {
  AudioClip* clip = GetPlayerRecording(playerIndex);
  return clip ? clip->length() : 0.0f;
}

// Does nothing without a local player or a take. Repeating it, or calling it after an upload of
// the same clip, is harmless because SetPlayerRecording returns early.
void ImitorVotingManager::RegisterLocalPlayerRecording() {
  ImitorGameManager* gm = gameManager.Get();
  ImitorPlayer* local = gm ? gm->GetLocalPlayer() : nullptr;
  if (local && local->Recording()) SetPlayerRecording(local->PlayerIndex(), local->Recording(), false);
}

// Starts a new round of uploads, on the host only: it forgets its own per-client state, then has
// the devices drop their transfers and takes through OnClearRecordingTransfers.
void ImitorVotingManager::ResetRecordingUploads() {
  if (!IsServer()) return;
  uploadedRecordingClients.clear();
  serverUploads.clear();
  noTakeClients.clear();
  lastUploadChunkAt.clear();
  ClearRecordingTransfersClientRpc();
  engine::LogInfo("[ImitorVotingManager] Recording upload state reset.");
}

void ImitorVotingManager::OnClearRecordingTransfers() {
  pendingPlayback = -1;
  // Playback stops before the clips are destroyed, since the one playing may be among them.
  StopPlayback();
  incomingRecordings.clear();
  ClearPlayerRecordings();
}

bool ImitorVotingManager::HasPlayerObject(net::ClientId clientId) const {
  return MatchRoster::HasPlayerObject(core(), clientId);
}

// The host's gate: each connected client with a player object must have uploaded or be marked as
// having no take. With three players, two uploads and one mark open it. Clients without a player
// object do not hold it back.
bool ImitorVotingManager::AllRecordingsUploaded() const {
  net::NetCore* net = core();
  if (!IsServer() || !net || !net->IsRunning()) return false;
  for (net::ClientId id : net->ConnectedIds())
    if (HasPlayerObject(id) && !uploadedRecordingClients.contains(id) && !noTakeClients.contains(id)) return false;
  return true;
}

std::int32_t ImitorVotingManager::GetValidConnectedPlayerCount() const {
  return MatchRoster::CountConnectedWithPlayerObject(core());
}

// Keeps a client that reported without a complete upload from blocking AllRecordingsUploaded for
// the rest of the round.
void ImitorVotingManager::CountReportedWithoutUploadAsNoTake(const std::set<net::ClientId>& reported) {
  if (!IsServer()) return;
  ImitorGameManager* gm = gameManager.Get();
  for (net::ClientId id : reported) {
    // The insert comes last because it changes the set: short-circuiting keeps uploaded clients
    // and those without a player object unmarked, and a client already marked is not logged again.
    if (uploadedRecordingClients.contains(id) || !HasPlayerObject(id) || !noTakeClients.insert(id).second) continue;
    ImitorPlayer* player = gm ? gm->GetPlayer(id) : nullptr;
    // Player 0 in the log means that no player was found, as real players are shown from 1.
    engine::LogWarning(kTag + Format("Client {0} finished recording without a complete upload; ", id) +
                       Format("Player {0} has no take this round.", player ? player->PlayerIndex() + 1 : 0));
  }
}

// Empty when no chunk from this client has been accepted since its state was last cleared.
std::optional<double> ImitorVotingManager::LastUploadChunkTime(net::ClientId clientId) const {
  auto it = lastUploadChunkAt.find(clientId);
  return it == lastUploadChunkAt.end() ? std::nullopt : std::optional<double>(it->second);
}

// Local counterpart of ResetRecordingUploads: it needs no server role, sends nothing to other
// devices and leaves the stored takes alone.
void ImitorVotingManager::ClearTransferState() {
  pendingPlayback = -1;
  incomingRecordings.clear();
  serverUploads.clear();
  lastUploadChunkAt.clear();
  uploadedRecordingClients.clear();
  noTakeClients.clear();
}

// Drops the client's upload state, so if the same id appears again it starts with fresh metadata
// and no old result.
void ImitorVotingManager::OnClientDisconnected(net::ClientId clientId) {
  uploadedRecordingClients.erase(clientId);
  serverUploads.erase(clientId);
  noTakeClients.erase(clientId);
  lastUploadChunkAt.erase(clientId);
  engine::LogInfo(kTag + Format("Player disconnected: {0}", clientId));
}

}  // namespace hummbox::match
