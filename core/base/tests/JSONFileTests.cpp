/*
 * Exercises loading and saving one JSON document on a real file system, each test in a temporary
 * folder of its own. A small Note type with its own coding stands for the document. Much of the
 * behaviour depends on call order: a load that fails is remembered by the JSONFile object, and the
 * next save, or an explicit keepUnreadableAside, then moves the bad file out of the way before
 * anything replaces it. Other tests cover links, file modes and files that must not be read at
 * all.
 */
#include "core/base/JSONFile.hpp"

#include "core/base/Files.hpp"
#include "core/base/Log.hpp"
#include "core/base/tests/TempDir.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include <sys/stat.h>

namespace corvane {

namespace {
// The defaulted equality compares both fields, which lets a loaded value be checked against the
// saved one in a single step.
struct Note {
    std::string title;
    double size = 0;
    friend bool operator==(const Note&, const Note&) = default;
};
} // namespace

// The specialisation has to sit directly in corvane, because a template cannot be specialised from
// inside the unnamed namespace nested in it. It must also come before the first use of
// JSONFile<Note>.
template <>
struct JsonCoding<Note> {
    static JsonValue encode(const Note& n) { return JsonValue::Object{{"title", n.title}, {"size", n.size}}; }
    // Both members are read strictly, so a missing or wrongly typed one throws. The damage tests
    // below rely on this.
    static Note decode(const JsonReader& r) { return Note{r.decode<std::string>("title"), r.decode<double>("size")}; }
};

namespace {

using testing::TempDir;

std::string contentOf(const std::filesystem::path& p) { return readFile(p); }

// Follows links, so for a linked document it reports the mode of the target. The mask drops the
// file type bits and keeps the permission bits.
mode_t modeOf(const std::filesystem::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(JSONFile, AbsentDocumentIsNoneEvenWithoutItsFolder) {
    TempDir dir;
    // A missing parent folder counts as an absent document, not as a read error.
    EXPECT_EQ(JSONFile<Note>(dir / "missing" / "deeper" / "note.json").load(), std::nullopt);
    EXPECT_EQ(JSONFile<Note>(dir / "note.json").load(), std::nullopt);
}

TEST(JSONFile, SaveCreatesFoldersAndRoundTrips) {
    TempDir dir;
    JSONFile<Note> file(dir / "a" / "b" / "note.json");
    const Note note{"~/src", 8};
    file.save(note);
    // The exact text matters: keys are sorted, so size comes before title, slashes are escaped,
    // 8.0 is written as 8, and no newline ends the file.
    EXPECT_EQ(contentOf(file.url), "{\n  \"size\" : 8,\n  \"title\" : \"~\\/src\"\n}");
    EXPECT_EQ(file.load(), note);
}

TEST(JSONFile, ReadAndDecodingErrorsAreTold) {
    TempDir dir;
    // In order: an empty file, text cut off in the middle, a required member missing, and a top
    // level that is not an object. All are decoding errors, unlike the read error further down.
    for (const char* text : {"", "{\"title\": \"x\", \"si", "{\"title\": \"x\"}", "[]"}) {
        writeFileAtomically(dir / "note.json", text);
        EXPECT_THROW(JSONFile<Note>(dir / "note.json").load(), JsonDecodingError) << text;
    }
    std::filesystem::create_directory(dir / "folder.json");
    // The decoding handler comes first so that the wrong kind of error is reported with its own
    // message.
    try {
        JSONFile<Note>(dir / "folder.json").load();
        FAIL();
    } catch (const JsonDecodingError&) {
        FAIL() << "a folder is a read error";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), std::errc::is_a_directory);
    }
}

TEST(JSONFile, FailedEncodingLeavesTheDocumentAsItWas) {
    TempDir dir;
    JSONFile<Note> file(dir / "note.json");
    file.save(Note{"kept", 1});
    const std::string before = contentOf(file.url);
    // JSON has no form for NaN or infinity, so encoding throws, and it must do so before the file
    // is touched.
    EXPECT_THROW(file.save(Note{"lost", std::nan("")}), JsonEncodingError);
    EXPECT_THROW(file.save(Note{"lost", INFINITY}), JsonEncodingError);
    EXPECT_EQ(contentOf(file.url), before);
    // A single entry in the folder shows that the failed saves left no temporary file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(JSONFile, UnreadableDocumentIsKeptAsideByTheNextSave) {
    TempDir dir;
    const auto url = dir / "note.json";
    // This is valid JSON, but the title is a number. A document that parses and does not decode
    // counts as unreadable too.
    writeFileAtomically(url, "{\"title\": 7, \"size\": 1}");

    JSONFile<Note> file(url);
    EXPECT_THROW(file.load(), JsonDecodingError);
    // The unreadable document stays in place until a save replaces it.
    EXPECT_EQ(contentOf(url), "{\"title\": 7, \"size\": 1}");

    // Capturing starts after the failed load, so the entries counted below come from the saves
    // alone.
    Log::Capture log;
    file.save(Note{"new", 2});
    EXPECT_EQ(contentOf(dir / "note.json.unreadable"), "{\"title\": 7, \"size\": 1}");
    EXPECT_EQ(file.load(), (Note{"new", 2}));
    EXPECT_TRUE(log.contains("note.json.unreadable"));

    // Only the first save after the failed load keeps anything aside.
    file.save(Note{"newer", 3});
    EXPECT_EQ(log.entries().size(), 1u);
    // The two entries are the document and the one copy kept aside.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

TEST(JSONFile, EveryIncidentKeepsACopyOfItsOwn) {
    TempDir dir;
    JSONFile<Note> file(dir / "note.json");
    // Each round needs the failing load, since that is what tells the object there is something to
    // keep. The copies are numbered from the second one on, so earlier copies are not overwritten.
    for (const char* damage : {"first damage", "second damage", "third damage"}) {
        writeFileAtomically(file.url, damage);
        EXPECT_THROW(file.load(), JsonDecodingError);
        EXPECT_TRUE(file.keepUnreadableAside());
        EXPECT_FALSE(std::filesystem::exists(file.url)) << "moved, not copied";
        EXPECT_EQ(file.load(), std::nullopt);
    }
    EXPECT_EQ(contentOf(dir / "note.json.unreadable"), "first damage");
    EXPECT_EQ(contentOf(dir / "note.json.unreadable-2"), "second damage");
    EXPECT_EQ(contentOf(dir / "note.json.unreadable-3"), "third damage");

    // Nothing to keep after a good load, an absent document or a folder.
    EXPECT_EQ(file.keepUnreadableAside(), std::nullopt);
    // A folder fails to load as well, but it is left where it is and nothing is returned.
    std::filesystem::create_directory(file.url);
    EXPECT_THROW(file.load(), std::system_error);
    EXPECT_EQ(file.keepUnreadableAside(), std::nullopt);
    EXPECT_TRUE(std::filesystem::is_directory(file.url));
}

// A plain blocking open of a fifo waits for a writer and /dev/zero has no end, so either one could
// hang a simple read. The load must refuse them with a system error, and the file must still be
// movable so that saving works again.
TEST(JSONFile, OddFilesAreRefusedAtOnceAndKeptAside) {
    TempDir dir;
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        bool linkKept; // the link itself is moved, not what it points to
    };
    const std::vector<Case> cases{
        {"fifo", [](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, false},
        {"link to a device", [](const auto& p) { std::filesystem::create_symlink("/dev/zero", p); }, true},
        {"over the limit",
         [](const auto& p) {
             writeFileAtomically(p, "");
             // Grows the empty file to one byte past the limit, the smallest size that has to be
             // refused.
             std::filesystem::resize_file(p, maxDocumentBytes + 1);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto url = dir / (std::string(c.name) + ".json");
        c.make(url);
        JSONFile<Note> file(url);
        EXPECT_THROW(file.load(), std::system_error);
        Log::Capture log;
        const auto copy = file.keepUnreadableAside();
        // Stops here when nothing was kept, because the next line dereferences the result.
        ASSERT_TRUE(copy);
        EXPECT_EQ(*copy, dir / (std::string(c.name) + ".json.unreadable"));
        EXPECT_EQ(std::filesystem::is_symlink(*copy), c.linkKept);
        EXPECT_TRUE(log.contains("Kept the unreadable"));
        file.save(Note{"fresh", 1});
        EXPECT_EQ(file.load(), (Note{"fresh", 1}));
    }
    // Moving the link must leave the device it pointed to in place.
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/zero"));
}

TEST(JSONFile, ALinkedDocumentIsWrittenThroughItsLink) {
    TempDir dir;
    std::filesystem::create_directories(dir / "dotfiles");
    const auto target = dir / "dotfiles" / "note.json";
    const auto url = dir / "data" / "note.json";
    std::filesystem::create_directories(url.parent_path());
    // A relative target is resolved from the folder holding the link, here data, so it leads to
    // dotfiles/note.json.
    std::filesystem::create_symlink("../dotfiles/note.json", url);

    // A link to nothing yet: the save creates the file it names.
    JSONFile<Note> file(url);
    EXPECT_EQ(file.load(), std::nullopt);
    file.save(Note{"first", 1});
    EXPECT_TRUE(std::filesystem::is_symlink(url));
    EXPECT_EQ(file.load(), (Note{"first", 1}));
    ::chmod(target.c_str(), 0640);
    file.save(Note{"second", 2});
    EXPECT_TRUE(std::filesystem::is_symlink(url));
    // Loading by the target's own path proves that the data went through the link and did not
    // replace it.
    EXPECT_EQ(JSONFile<Note>(target).load(), (Note{"second", 2}));
    EXPECT_EQ(modeOf(target), 0640u) << "the file keeps its mode";
    // One entry means that no temporary file or copy stays beside the target.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "dotfiles"), {}), 1);

    // Damaged behind the link: what the link points to is kept aside, in
    // its own folder, and the link stays.
    writeFileAtomically(target, "damaged");
    EXPECT_THROW(file.load(), JsonDecodingError);
    file.save(Note{"third", 3});
    EXPECT_EQ(contentOf(dir / "dotfiles" / "note.json.unreadable"), "damaged");
    EXPECT_TRUE(std::filesystem::is_symlink(url));
    EXPECT_EQ(JSONFile<Note>(target).load(), (Note{"third", 3}));
}

TEST(JSONFile, NewFilesAndFoldersArePrivateAndExistingOnesKeepTheirModes) {
    TempDir dir;
    // A umask of 022 alone would give 0755 and 0644, so the private modes checked below must be
    // asked for by the save itself. The mask belongs to the whole process and is put back after
    // the second save.
    const mode_t old = ::umask(022);
    JSONFile<Note> file(dir / "Corvane" / "note.json");
    file.save(Note{"a", 1});
    EXPECT_EQ(modeOf(dir / "Corvane"), 0700u);
    EXPECT_EQ(modeOf(file.url), 0600u);

    ::chmod((dir / "Corvane").c_str(), 0755);
    ::chmod(file.url.c_str(), 0644);
    file.save(Note{"b", 2});
    ::umask(old);
    EXPECT_EQ(modeOf(dir / "Corvane"), 0755u);
    EXPECT_EQ(modeOf(file.url), 0644u);
}

TEST(JSONFile, ValidOrAbsentDocumentsAreNeverKeptAside) {
    TempDir dir;
    JSONFile<Note> file(dir / "note.json");
    // Loading an absent document is no failure, so the save that follows has nothing to keep.
    EXPECT_EQ(file.load(), std::nullopt);
    file.save(Note{"a", 1});
    ASSERT_TRUE(file.load());
    file.save(Note{"b", 2});
    EXPECT_FALSE(std::filesystem::exists(dir / "note.json.unreadable"));

    // A failed load followed by a good one (the user mended the file) clears
    // the need to keep anything.
    writeFileAtomically(file.url, "garbage");
    EXPECT_THROW(file.load(), JsonDecodingError);
    // Written from outside the JSONFile object, which learns of the repair only through the load
    // below.
    writeFileAtomically(file.url, "{\"title\": \"mended\", \"size\": 0}");
    EXPECT_TRUE(file.load());
    file.save(Note{"c", 3});
    EXPECT_FALSE(std::filesystem::exists(dir / "note.json.unreadable"));
}

TEST(JSONFile, ApplicationSupportIsInTheDataFolder) {
    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    // The path is the variable's folder, then the second argument, then the first. Nothing is read
    // or written here.
    EXPECT_EQ(JSONFile<Note>::applicationSupport("settings.json", "Corvane").url, "/data/home/Corvane/settings.json");
}

} // namespace
} // namespace corvane
