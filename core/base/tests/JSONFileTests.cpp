#include "core/base/JSONFile.hpp"

#include "core/base/Files.hpp"
#include "core/base/Log.hpp"
#include "core/base/tests/TempDir.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <system_error>

namespace corvane {

namespace {
struct Note {
    std::string title;
    double size = 0;
    friend bool operator==(const Note&, const Note&) = default;
};
} // namespace

template <>
struct JsonCoding<Note> {
    static JsonValue encode(const Note& n) { return JsonValue::Object{{"title", n.title}, {"size", n.size}}; }
    static Note decode(const JsonReader& r) { return Note{r.decode<std::string>("title"), r.decode<double>("size")}; }
};

namespace {

using testing::TempDir;

std::string contentOf(const std::filesystem::path& p) { return readFile(p); }

TEST(JSONFile, AbsentDocumentIsNoneEvenWithoutItsFolder) {
    TempDir dir;
    EXPECT_EQ(JSONFile<Note>(dir / "missing" / "deeper" / "note.json").load(), std::nullopt);
    EXPECT_EQ(JSONFile<Note>(dir / "note.json").load(), std::nullopt);
}

TEST(JSONFile, SaveCreatesFoldersAndRoundTrips) {
    TempDir dir;
    JSONFile<Note> file(dir / "a" / "b" / "note.json");
    const Note note{"~/src", 8};
    file.save(note);
    EXPECT_EQ(contentOf(file.url), "{\n  \"size\" : 8,\n  \"title\" : \"~\\/src\"\n}");
    EXPECT_EQ(file.load(), note);
}

TEST(JSONFile, ReadAndDecodingErrorsAreTold) {
    TempDir dir;
    for (const char* text : {"", "{\"title\": \"x\", \"si", "{\"title\": \"x\"}", "[]"}) {
        writeFileAtomically(dir / "note.json", text);
        EXPECT_THROW(JSONFile<Note>(dir / "note.json").load(), JsonDecodingError) << text;
    }
    std::filesystem::create_directory(dir / "folder.json");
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
    EXPECT_THROW(file.save(Note{"lost", std::nan("")}), JsonEncodingError);
    EXPECT_THROW(file.save(Note{"lost", INFINITY}), JsonEncodingError);
    EXPECT_EQ(contentOf(file.url), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(JSONFile, UnreadableDocumentIsKeptAsideByTheNextSave) {
    TempDir dir;
    const auto url = dir / "note.json";
    const auto aside = dir / "note.json.unreadable";
    writeFileAtomically(aside, "an older unreadable copy");
    writeFileAtomically(url, "{\"title\": 7, \"size\": 1}");

    JSONFile<Note> file(url);
    EXPECT_THROW(file.load(), JsonDecodingError);
    // The unreadable document stays in place until a save replaces it.
    EXPECT_EQ(contentOf(url), "{\"title\": 7, \"size\": 1}");

    Log::Capture log;
    file.save(Note{"new", 2});
    EXPECT_EQ(contentOf(aside), "{\"title\": 7, \"size\": 1}");
    EXPECT_EQ(file.load(), (Note{"new", 2}));
    EXPECT_TRUE(log.contains("note.json.unreadable"));

    // Only the first save after the failed load keeps anything aside.
    file.save(Note{"newer", 3});
    EXPECT_EQ(contentOf(aside), "{\"title\": 7, \"size\": 1}");
    EXPECT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

TEST(JSONFile, ValidOrAbsentDocumentsAreNeverKeptAside) {
    TempDir dir;
    JSONFile<Note> file(dir / "note.json");
    EXPECT_EQ(file.load(), std::nullopt);
    file.save(Note{"a", 1});
    ASSERT_TRUE(file.load());
    file.save(Note{"b", 2});
    EXPECT_FALSE(std::filesystem::exists(dir / "note.json.unreadable"));

    // A failed load followed by a good one (the user mended the file) clears
    // the need to keep anything.
    writeFileAtomically(file.url, "garbage");
    EXPECT_THROW(file.load(), JsonDecodingError);
    writeFileAtomically(file.url, "{\"title\": \"mended\", \"size\": 0}");
    EXPECT_TRUE(file.load());
    file.save(Note{"c", 3});
    EXPECT_FALSE(std::filesystem::exists(dir / "note.json.unreadable"));
}

TEST(JSONFile, ApplicationSupportIsInTheDataFolder) {
    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(JSONFile<Note>::applicationSupport("settings.json", "Corvane").url, "/data/home/Corvane/settings.json");
}

} // namespace
} // namespace corvane
