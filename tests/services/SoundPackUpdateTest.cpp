// Whole sound-pack updates against a real hummbox-server child serving a web folder over HTTPS
// on 127.0.0.1 with a certificate of the test's own: a fresh download, a cached start, a damaged
// cache, an interrupted swap, a version that changes mid-download, a stalling server, and web
// folders that are hostile or broken — each failure leaving the cache and the library as they were.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "multiplayer/SessionManager.h"
#include "platform/audio/AudioClip.h"
#include "platform/engine/Exceptions.h"
#include "platform/engine/FileUtil.h"
#include "platform/engine/Party.h"
#include "platform/engine/TempFolder.h"
#include "platform/engine/Text.h"
#include "server/common/SelfSignedCertificate.h"
#include "services/ImitorSoundCategory.h"
#include "services/ImitorSoundUpdater.h"
#include "tests/server/support/FailureOf.h"
#include "tests/server/support/ServerProcess.h"

namespace hummbox::services {
namespace {
namespace fs = std::filesystem;

// Runs the updater on a simulated device against a real server process and judges it by four
// things: its status text, the sound library, the cache folder and the server's log. The server,
// its certificate and the temp folder are shared by the suite, while the device, its cache and the
// library belong to one test. SetUp empties the web folder and publishes v1; a test then changes
// the folder or the cache, makes an updater with Updater and steps frames with Run until its task
// ends. A second Updater in the same test acts as a restart, as it finds the cache the first one
// left.
constexpr const char* kFailed = "Sound update failed. Check your connection and retry.";

// A mono 16-bit WAV of `frames` frames at 8 kHz.
std::string Wav(int frames) {
  // Writes the low byte first, as WAV fields need, whatever the machine's own byte order: le(8000,
  // 4) gives 40 1F 00 00 in hex.
  auto le = [](std::uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
  };
  // Two bytes a frame, so 400 frames make 800 data bytes. The RIFF size is then 836 and the whole
  // file 844 bytes, counting the 44-byte header.
  std::uint32_t data = static_cast<std::uint32_t>(frames) * 2;
  std::string w = "RIFF" + le(36 + data, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(8000, 4) +
                  le(16000, 4) + le(2, 2) + le(16, 2) + "data" + le(data, 4);
  // A sawtooth that stays between 0 and 19999, inside the positive half of a 16-bit sample: frame
  // 20 is 19940 and frame 21 wraps to 937.
  for (int i = 0; i < frames; ++i) w += le(static_cast<std::uint32_t>((i * 997) % 20000), 2);
  return w;
}

// Written aside and renamed in, so the server (another process) never reads a half-written file.
void Put(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  fs::path temp = file;
  // Appended to the full name, so the temporary file lies in the target's own folder and the
  // rename stays within one file system.
  temp += ".part";
  // The stream is a temporary that is flushed and closed at the end of this statement, so the
  // bytes are written out before the rename below.
  std::ofstream(temp, std::ios::binary | std::ios::trunc) << bytes;
  fs::rename(temp, file);
}

// The placeholder lets a comparison with a missing file fail with a readable text and not by
// touching an empty optional.
std::string Read(const fs::path& file) {
  return engine::ReadWholeFile(file).value_or("(missing)");
}

class SoundPackUpdateTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new engine::TempFolder("soundpack");
    std::string error;
    server::crypto::SelfSignedCertificate tls;
    ASSERT_TRUE(server::crypto::SelfSignedCertificate::LoadOrMake(folder_->path() / "tls", tls, error)) << error;
    // Kept for the whole suite because each updater is told to trust this same file, which is also
    // the one the server presents.
    cert_ = tls.certificateFile().string();
    fs::create_directories(folder_->path() / "web");
    server_ = new testing::ServerProcess(
        HUMMBOX_SERVER_BINARY,
        {"--data", (folder_->path() / "data").string(), "--tls-cert", cert_, "--tls-key", tls.keyFile().string(),
         "--web-folder", (folder_->path() / "web").string(), "--signin-rate", "0"},
        (folder_->path() / "server.log").string());
  }
  static void TearDownTestSuite() {
    // The server goes first: its data, web folder and log all lie in the temp folder deleted next.
    delete server_;
    delete folder_;
  }
  void SetUp() override {
    ASSERT_TRUE(server_->Started()) << server_->Log();
    // The web folder is shared, so what an earlier test left there, such as another version or a
    // spoiled file, must go before v1 is published.
    fs::remove_all(Web());
    // The manifest order (animals, memes, horror) differs from the order the library lists, and
    // one name has a dot inside, so sorting and the cutting of the extension both show in the
    // results.
    Publish("v1", {{"animals", "animals/Dog.Bark.wav"}, {"memes", "memes/bruh.wav"}, {"horror", "scream.wav"}});
  }

  static fs::path Web() { return folder_->path() / "web"; }
  fs::path Cache() const { return device.app().persistentDataPath() / "ImitorSounds"; }
  // A pack: its files, its manifest, then its version.
  void Publish(const std::string& version, const std::vector<std::pair<std::string, std::string>>& sounds) {
    std::string list;
    for (const auto& [category, file] : sounds) {
      Put(Web() / file, Wav(400));
      // Names go into the JSON unescaped, so they must hold no quotes or backslashes. The comma
      // comes before every entry but the first.
      list += std::string(list.empty() ? "" : ",") + R"({"category":")" + category + R"(","file":")" + file + R"("})";
    }
    Put(Web() / "manifest.json", R"({"version":")" + version + R"(","sounds":[)" + list + "]}");
    // Written last, so a reader that sees the new version finds its manifest and files already in
    // place. The newline makes the updater trim what it reads.
    Put(Web() / "version.txt", version + "\n");
  }

  // A new updater on the device (a new run of the game), its folder on the test's server.
  ImitorSoundUpdater& Updater(const std::string& url = "") {
    engine::DeviceScope scope(device);
    auto* u = device.CreateObject("ImitorSoundUpdater")->AddComponent<ImitorSoundUpdater>();
    u->hostedFolderUrl = url.empty() ? server_->url() + "/sounds/" : url;
    u->trustedCertificateFile = cert_;
    u->soundLibrary = &library;
    // Short enough that one stuck request fails well inside the 20 s that Run allows.
    u->requestTimeoutSeconds = 5;
    return *u;
  }
  // Steps the device in real time until `task` ends (at most 20 s); `each` runs every frame.
  engine::Task<void> Run(ImitorSoundUpdater& u, const std::function<void()>& each = {}) {
    // Declared outside the block so the device scope has closed again before the party steps its
    // frames.
    engine::Task<void> task;
    {
      engine::DeviceScope scope(device);
      task = u.InitializeAsync();
    }
    // Wall-clock time, not game time, because the server is another process and answers at its own
    // pace.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!task.IsCompleted() && std::chrono::steady_clock::now() < until) {
      party.StepFrame();
      // Called after the frame, so the callback sees the status that frame left behind.
      if (each) each();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A non-fatal check, as a function that returns a value can't use ASSERT. A run cut off at the
    // limit is still returned, unfinished, to the caller.
    EXPECT_TRUE(task.IsCompleted());
    return task;
  }
  // Counts over the server's whole log, which includes earlier tests, so callers compare two
  // readings and never use the number alone.
  std::size_t SoundRequests() const {
    std::string log = server_->Log();
    std::size_t n = 0;
    for (auto at = log.find("GET /sounds/"); at != std::string::npos; at = log.find("GET /sounds/", at + 1)) ++n;
    return n;
  }
  // Gives "category:clip" in library order, such as "memes:bruh", with "-" in place of a clip that
  // is null.
  std::vector<std::string> Installed() const {
    std::vector<std::string> out;
    for (const auto& data : library.Categories())
      for (std::int32_t i = 0; i < data.SoundCount(); ++i)
        out.push_back(services::ToString(data.Category()) + ":" + (data.GetSound(i) ? data.GetSound(i)->name() : "-"));
    return out;
  }
  // Leaves v1 in the cache's current folder and in the library, the starting point for the tests
  // of damage and failure.
  void InstallFirstPack() {
    auto& u = Updater();
    auto task = Run(u);
    ASSERT_TRUE(task.IsCompletedSuccessfully()) << task.ErrorMessage();
  }

  static inline engine::TempFolder* folder_ = nullptr;
  static inline testing::ServerProcess* server_ = nullptr;
  static inline std::string cert_;
  engine::Party party;
  // A reference into the party, which must therefore be declared before it.
  engine::Device& device = party.AddDevice("phone");
  services::ImitorSoundCategory library;
};

TEST_F(SoundPackUpdateTest, AFreshStartDownloadsSwapsAndInstallsThenTheNextStartLoadsTheCache) {
  std::size_t first = SoundRequests();
  auto& u = Updater();
  std::vector<std::string> statuses;
  auto task = Run(u, [&] {
    // Read once a frame with repeats dropped, so the expected list holds only if every text stays
    // up for at least one frame.
    if (u.Status() && (statuses.empty() || statuses.back() != *u.Status())) statuses.push_back(*u.Status());
  });
  ASSERT_TRUE(task.IsCompletedSuccessfully()) << task.ErrorMessage();
  EXPECT_EQ(statuses,
            (std::vector<std::string>{"Checking sound version...", "Downloading sounds 1/3...",
                                      "Downloading sounds 2/3...", "Downloading sounds 3/3...", "Sounds ready."}));
  EXPECT_TRUE(u.IsReady());
  EXPECT_EQ(u.LoadedVersion(), "v1");
  // One run for its first frame and the caller: the version, the manifest, three files, the version.
  EXPECT_EQ(SoundRequests(), first + 6);
  // Categories in their own order, clips in manifest order, named without folders or extension.
  EXPECT_EQ(Installed(), (std::vector<std::string>{"animals:Dog.Bark", "horror:scream", "memes:bruh"}));
  // Published with a newline and stored without it.
  EXPECT_EQ(Read(Cache() / "current" / "version.txt"), "v1");
  EXPECT_EQ(Read(Cache() / "current" / "manifest.json"), engine::text::Trim(Read(Web() / "manifest.json")));
  EXPECT_EQ(Read(Cache() / "current" / "memes" / "bruh.wav"), Wav(400));
  EXPECT_FALSE(fs::exists(Cache() / "staging"));
  EXPECT_FALSE(fs::exists(Cache() / "previous"));
  {
    engine::DeviceScope scope(device);
    auto* session = device.CreateObject("SessionManager")->AddComponent<multiplayer::SessionManager>();
    session->soundUpdater = &u;
    EXPECT_EQ(session->VersionCodeText(), "6:v1");  // the room build tag carries the pack
  }

  // The next start asks for the version alone.
  std::size_t before = SoundRequests();
  auto& again = Updater();
  auto cached = Run(again);
  ASSERT_TRUE(cached.IsCompletedSuccessfully()) << cached.ErrorMessage();
  EXPECT_EQ(again.Status(), "Sounds ready (cached).");
  EXPECT_EQ(SoundRequests(), before + 1);
  // Still three entries and not six: loading the cache replaces the library's content instead of
  // adding to it.
  EXPECT_EQ(Installed(), (std::vector<std::string>{"animals:Dog.Bark", "horror:scream", "memes:bruh"}));
  // A success is never repeated.
  engine::DeviceScope scope(device);
  EXPECT_TRUE(again.InitializeAsync() == cached);
}

TEST_F(SoundPackUpdateTest, ADamagedCacheIsRepairedByAFullDownload) {
  const std::vector<std::pair<const char*, std::function<void(const fs::path&)>>> damage = {
      {"an undecodable file", [](const fs::path& c) { Put(c / "scream.wav", "not audio"); }},
      {"a missing file", [](const fs::path& c) { fs::remove(c / "memes" / "bruh.wav"); }},
      {"a broken manifest", [](const fs::path& c) { Put(c / "manifest.json", "{"); }},
      {"an unreadable version", [](const fs::path& c) {
         // A folder takes the file's place, so version.txt exists but can't be read as a file. The
         // file must go first, or the folder could not be made.
         fs::remove(c / "version.txt");
         fs::create_directories(c / "version.txt");
       }}};
  InstallFirstPack();
  // Each round starts from the cache the previous round repaired, so one kind of damage is present
  // at a time.
  for (const auto& [why, spoil] : damage) {
    spoil(Cache() / "current");
    // Taken before the run, as clips of earlier packs stay alive: from a count of 3 the four
    // rounds end at 6, 9, 12 and 15. A larger step would mean that clips decoded from the damaged
    // cache were kept.
    const std::size_t clips = audio::AudioClip::LiveCount(device);
    auto& u = Updater();
    auto task = Run(u);
    ASSERT_TRUE(task.IsCompletedSuccessfully()) << why << ": " << task.ErrorMessage();
    EXPECT_EQ(audio::AudioClip::LiveCount(device), clips + 3) << why << ": the pack's three, none of the cache's";
    EXPECT_EQ(u.Status(), "Sounds ready.") << why;
    EXPECT_TRUE(device.log().ContainsPrefix("Repairing damaged sound cache: ")) << why;
    EXPECT_EQ(Read(Cache() / "current" / "scream.wav"), Wav(400)) << why;
    EXPECT_EQ(Read(Cache() / "current" / "version.txt"), "v1") << why;
  }
}

TEST_F(SoundPackUpdateTest, AnInterruptedSwapIsUndoneBeforeTheVersionCheck) {
  InstallFirstPack();
  // The state between the two halves of a swap: the old pack is moved aside and the new one is not
  // yet in place.
  fs::rename(Cache() / "current", Cache() / "previous");
  Put(Cache() / "staging" / "half.wav", "partial");
  auto& u = Updater();
  auto task = Run(u);
  ASSERT_TRUE(task.IsCompletedSuccessfully()) << task.ErrorMessage();
  // The cached text shows that the old pack was put back and used; without a current folder the
  // run would have had to download.
  EXPECT_EQ(u.Status(), "Sounds ready (cached).");
  EXPECT_FALSE(fs::exists(Cache() / "previous"));
}

TEST_F(SoundPackUpdateTest, AVersionChangedMidDownloadFailsAndTheNextRunGetsTheNewPack) {
  InstallFirstPack();
  // The address serves as identity: a failed run must leave this very list in place, not an equal
  // copy.
  auto* before = &library.Categories();
  Publish("v2", {{"sports", "whistle.wav"}, {"beatbox", "b/boots.wav"}});
  auto& u = Updater();
  auto task = Run(u, [&] {
    // The updater asks for the version once more after the last file. Changing it while file 2 of
    // 2 is under way makes that last answer v3 where the run began with v2. Writing it again on
    // later frames changes nothing.
    if (u.Status() == "Downloading sounds 2/2...") Put(Web() / "version.txt", "v3");
  });
  EXPECT_EQ(testing::FailureOf<engine::IOException>(task), "Sound version changed during download. Please retry.");
  EXPECT_EQ(u.Status(), kFailed);
  EXPECT_FALSE(u.IsReady());
  EXPECT_EQ(Read(Cache() / "current" / "version.txt"), "v1");
  EXPECT_EQ(&library.Categories(), before);

  // The manifest has to say v3 too, since version.txt alone was changed above and a mismatch
  // between the two is refused.
  Publish("v3", {{"sports", "whistle.wav"}, {"beatbox", "b/boots.wav"}});
  auto retry = Run(u);  // the same updater: a failed run is replaced
  ASSERT_TRUE(retry.IsCompletedSuccessfully()) << retry.ErrorMessage();
  EXPECT_EQ(u.LoadedVersion(), "v3");
  EXPECT_EQ(Installed(), (std::vector<std::string>{"sports:whistle", "beatbox:boots"}));
  // The swap replaces the whole folder, so files that only the old pack had are gone.
  EXPECT_FALSE(fs::exists(Cache() / "current" / "scream.wav"));
}

TEST_F(SoundPackUpdateTest, BadWebFoldersLeaveTheCacheAndTheLibraryAsTheyWere) {
  InstallFirstPack();
  auto* before = &library.Categories();
  const std::string manifest = Read(Web() / "manifest.json");
  struct Case {
    const char* why;
    std::function<void()> spoil;
    // Compared as a prefix, because some messages end in a URL. The text "(json)" is a marker for
    // the parser's own message, of which just the start is checked.
    std::string failure;
  };
  const Case cases[] = {
      {"manifest of another version", [] { Put(Web() / "version.txt", "v9"); },
       "Manifest is empty or its version does not match version.txt."},
      {"blank version", [] { Put(Web() / "version.txt", " \r\n"); }, "Empty version.txt."},
      {"bad JSON", [] { Put(Web() / "manifest.json", R"({"version":"v2",)"); }, "(json)"},
      {"traversal",
       [] { Put(Web() / "manifest.json", R"({"version":"v2","sounds":[{"category":"memes","file":"../x.wav"}]})"); },
       "Invalid file path."},
      {"collision",
       [] {
         // A file and a folder can't share the name a.wav. Neither sound exists on the server, so
         // getting this message and not a 404 shows that paths are checked before any file is
         // fetched.
         Put(Web() / "manifest.json",
             R"({"version":"v2","sounds":[{"category":"memes","file":"a.wav"},{"category":"memes","file":"a.wav/b.wav"}]})");
       },
       "Sound file path collides with another file or folder: a.wav/b.wav"},
      {"undecodable file", [] { Put(Web() / "scream.wav", "RIFF garbage"); }, "Invalid audio: scream.wav"},
      {"truncated file", [] { Put(Web() / "scream.wav", Wav(400).substr(0, 300)); }, "Invalid audio: scream.wav"},
      {"missing file", [] { fs::remove(Web() / "scream.wav"); }, "HTTP 404 : "},
      {"huge file", [] { Put(Web() / "scream.wav", Wav(60000)); }, "the answer is larger than 100000 bytes : "},
  };
  for (const auto& c : cases) {
    // Puts back whatever the previous case spoiled or removed.
    Publish("v1", {{"animals", "animals/Dog.Bark.wav"}, {"memes", "memes/bruh.wav"}, {"horror", "scream.wav"}});
    Put(Web() / "manifest.json", manifest);  // a second version of the same files
    // Works on a copy, so the v1 text serves the next case as well. The version is the manifest's
    // first field, so the first "v1" found is the right one.
    Put(Web() / "manifest.json", std::string(manifest).replace(manifest.find("v1"), 2, "v2"));
    // Must differ from the cached v1, or the updater would load its cache and never meet the
    // spoiled file.
    Put(Web() / "version.txt", "v2");
    c.spoil();
    const std::size_t clips = audio::AudioClip::LiveCount(device);
    auto& u = Updater();
    // Wav(60000) is 120044 bytes and goes over this limit; the ordinary 844-byte files stay far
    // under it.
    u.maxFileBytes = 100000;
    auto task = Run(u);
    ASSERT_TRUE(task.IsFaulted()) << c.why;
    EXPECT_EQ(audio::AudioClip::LiveCount(device), clips) << c.why << ": the failed run's clips are freed";
    std::string message = task.ErrorMessage();
    if (c.failure == "(json)")
      EXPECT_EQ(testing::FailureOf<engine::InvalidDataException>(task).rfind("[json.exception", 0), 0u) << message;
    else
      EXPECT_EQ(message.substr(0, c.failure.size()), c.failure) << c.why << ": " << message;
    EXPECT_EQ(u.Status(), kFailed) << c.why;
    // The intact v1 cache is not loaded as a fallback, so this updater reports no version at all.
    EXPECT_FALSE(u.LoadedVersion()) << c.why;
    EXPECT_EQ(Read(Cache() / "current" / "version.txt"), "v1") << c.why;
    EXPECT_EQ(Read(Cache() / "current" / "scream.wav"), Wav(400)) << c.why;
    EXPECT_EQ(&library.Categories(), before) << c.why;
  }
  // Mended, the folder's pack is had on the next run.
  Publish("v2", {{"horror", "scream.wav"}});
  auto& u = Updater();
  auto task = Run(u);
  ASSERT_TRUE(task.IsCompletedSuccessfully()) << task.ErrorMessage();
  EXPECT_EQ(Installed(), (std::vector<std::string>{"horror:scream"}));
}

TEST_F(SoundPackUpdateTest, PlainHttpUntrustedCertificatesAndAMissingLibraryAreRefused) {
  auto& unassigned = Updater();
  unassigned.soundLibrary = nullptr;
  auto none = Run(unassigned);
  EXPECT_EQ(testing::FailureOf<engine::InvalidOperationException>(none), "Assign the game's sound library asset.");
  EXPECT_FALSE(unassigned.Status()) << "a failure before the version check reports no progress";

  auto& plain = Updater("http://127.0.0.1:" + std::to_string(server_->port()) + "/sounds/");
  auto task = Run(plain);
  EXPECT_EQ(testing::FailureOf<engine::InvalidOperationException>(task), "Use an HTTPS sound folder URL.");
  EXPECT_EQ(plain.Status(), kFailed);

  auto& untrusted = Updater();
  // No such file exists, so nothing vouches for the server's certificate and the connection has to
  // fail.
  untrusted.trustedCertificateFile = (folder_->path() / "none.pem").string();
  auto refused = Run(untrusted);
  EXPECT_FALSE(testing::FailureOf<engine::IOException>(refused).find(" : " + server_->url()) == std::string::npos)
      << refused.ErrorMessage();
  EXPECT_FALSE(fs::exists(Cache() / "current"));
}

TEST_F(SoundPackUpdateTest, AStallingServerTimesOut) {
  // Accepts connections and never says a word.
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  // Zeroed, so the port is 0 and the system picks a free one; getsockname reads it back for the
  // URL.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Nobody calls accept. The system completes the TCP connection from the backlog, so the client
  // connects and then waits for a TLS answer that never comes.
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  std::string url = "https://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/sounds/";
  auto& u = Updater(url);
  u.requestTimeoutSeconds = 0;  // counts as 1 s
  auto start = std::chrono::steady_clock::now();
  auto task = Run(u);
  ::close(listener);
  std::string failure = testing::FailureOf<engine::IOException>(task);
  EXPECT_NE(failure.find(" : " + url + "version.txt?check="), std::string::npos) << failure;
  // Half of Run's own limit, so this passes because the request timed out and not because Run gave
  // up.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  // The run its first frame started is logged whole (on the loop, a frame later).
  party.StepFrame();
  EXPECT_TRUE(device.log().ContainsPrefix("Unhandled exception in ImitorSoundUpdater.Start: IOException: "));
  EXPECT_EQ(u.Status(), kFailed);
}

}  // namespace
}  // namespace hummbox::services
