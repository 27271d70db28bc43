// Damaged session, regex and preferences files read by the running workbench: truncated, binary,
// huge and hand-edited files load what they can, keep every value in its range, give the editors
// valid text, leave the loaded state unmodified and leave the file on disk as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "Scintilla.h"
#include "app/app_state.h"
#include "app/event_loop.h"
#include "app/gadget_numbers.h"
#include "app/preferences.h"
#include "app/session.h"
#include "editor/scintilla_core.h"
#include "editor/scintilla_markup.h"
#include "editor/scintilla_text.h"
#include "foundation/callstack.h"
#include "foundation/text_utils.h"
#include "platform/process_facts.h"
#include "platform/unicode.h"
#include "tests/gui/run_until.h"
#include "tests/gui/session_fixture.h"
#include "tests/support/file_kinds.h"
#include "tests/support/test_support.h"
#include "toolkit/gadget_kinds.h"
#include "toolkit/menus.h"
#include "toolkit/toolkit.h"

namespace {

using session_test::kMark;

std::string Hex(const std::string& text) { return HexifyString(text, true); }

// Random bytes of every value, NUL, CR, LF and "=" included; the seed keeps them the same.
std::string Junk(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string out(size, '\0');
    for (char& c : out) c = static_cast<char>(byte(random));
    return out;
}

// Every line ended by CR LF instead of LF.
std::string WithCrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// The text in UTF-16LE with its byte-order mark, as some editors save it.
std::string AsUtf16(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// Thousands of keys the workbench does not know, then the given lines.
std::string UnknownKeysBefore(const std::string& lines) {
    std::string out = kMark;
    for (int i = 0; i < 20000; ++i) out += "unknown_" + std::to_string(i) + " = " + Hex("v") + "\n";
    return out + lines;
}

// About 20 MB of hex digits: the lines "abcd" over and over.
constexpr size_t kHugeLines = 1 << 20;
std::string HugeHexValue() {
    std::string hex = "0000";
    hex.reserve(4 + kHugeLines * 20);
    for (size_t i = 0; i < kHugeLines; ++i) hex += "61006200630064000A00";
    return hex;
}
std::string HugeText() {
    std::string text;
    text.reserve(kHugeLines * 5);
    for (size_t i = 0; i < kHugeLines; ++i) text += "abcd\n";
    return text;
}

const std::string kRegex = "(\\d+)-(\\w+)";
const std::string kSample = "12-ab\nz\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\n";
// A session with every key set away from its default.
const std::string kFullLines = "regex = " + Hex(kRegex) +
                               "\nanynewline = 1\ndotall = 1\nextended = 0\nmultiline = 1\n"
                               "nocase = 1\nrefresh = 0\nnormalize_lfs = 0\ngroupid = 2\n"
                               "sampledata = " +
                               Hex(kSample) + "\n";

// The seven boxes in file order, as '0' and '1'.
const int kBoxes[] = {gadget::AnyNewLine, gadget::DotAll,  gadget::Extended,    gadget::MultiLine,
                      gadget::NoCase,     gadget::Refresh, gadget::NormalizeLfs};
const char kDefaultBoxes[] = "0000011";
const char kFullBoxes[] = "1101100";

struct Loaded {
    std::string regex, sample, boxes;
    int64_t groupId = 0;
    bool operator==(const Loaded&) const = default;
};

Loaded ReadBack() {
    Loaded l;
    l.regex = Scintilla_GetText(gadget::RegexEditor, 0);
    l.sample = Scintilla_GetText(gadget::SampleEditor, 0);
    for (int box : kBoxes) l.boxes += tk::GetGadgetState(box) != 0 ? '1' : '0';
    l.groupId = tk::GetGadgetState(gadget::GroupId);
    return l;
}

// A damaged file and what must be read from it; an empty optional or a null boxes text means
// the value may be anything in its range (random bytes).
struct FileCase {
    const char* name;
    std::string bytes;
    std::optional<std::string> regex;
    const char* boxes;
    std::optional<int64_t> groupId;
    std::optional<std::string> sample;
};

std::vector<FileCase> SessionCases() {
    const std::string full = kMark + kFullLines;
    const std::string regexLine = "regex = " + Hex(kRegex);
    std::vector<FileCase> cases = {
        {"complete", full, kRegex, kFullBoxes, 2, kSample},
        {"empty file", "", "", kDefaultBoxes, 0, ""},
        {"only the mark", kMark, "", kDefaultBoxes, 0, ""},
        // Cut after the first digit of a UTF-16 unit: the whole units before it are read.
        {"cut inside the regex value", kMark + regexLine.substr(0, regexLine.size() - 5),
         kRegex.substr(0, kRegex.size() - 2), kDefaultBoxes, 0, ""},
        // Cut after the emoji's first UTF-16 unit: the half pair becomes the replacement.
        {"cut inside the sample value", full.substr(0, full.size() - 7), kRegex, kFullBoxes, 2,
         "12-ab\nz\xC3\xA9\xE2\x82\xAC\xEF\xBF\xBD"},
        {"cut inside a key", kMark + regexLine + "\ndotall = 1\nrefresh = 0\nnormal", kRegex,
         "0100001", 0, ""},
        {"cut after the mark's first byte", "\xEF", "", kDefaultBoxes, 0, ""},
        {"binary junk", Junk(64 << 10, 1), std::nullopt, nullptr, std::nullopt, std::nullopt},
        {"binary junk after the mark", kMark + Junk(64 << 10, 2), std::nullopt, nullptr,
         std::nullopt, std::nullopt},
        {"binary junk after the keys", full + Junk(64 << 10, 3), kRegex, kFullBoxes, 2, kSample},
        {"saved as UTF-16 by an editor", AsUtf16(kFullLines), "", kDefaultBoxes, 0, ""},
        {"huge sample value",
         kMark + "regex = " + Hex("q") + "\nrefresh = 0\nsampledata = " + HugeHexValue() + "\n",
         "q", "0000001", 0, HugeText()},
        {"huge value of an unknown key", full + "blob = " + HugeHexValue() + "\n", kRegex,
         kFullBoxes, 2, kSample},
        {"thousands of unknown keys", UnknownKeysBefore(kFullLines), kRegex, kFullBoxes, 2,
         kSample},
        {"odd-length hexified texts", kMark + "regex = 0000780079000\nsampledata = 41424\n", "xy",
         kDefaultBoxes, 0, "AB"},
        // Lone surrogates of UTF-16 become the replacement character.
        {"hexified text with lone surrogates", kMark + "regex = 000000D8410000DC\n",
         "\xEF\xBF\xBD"
         "A\xEF\xBF\xBD",
         kDefaultBoxes, 0, ""},
        {"hexified text of bytes above 7F", kMark + "sampledata = FF80\n", "", kDefaultBoxes, 0,
         "\xC3\xBF\xC2\x80"},
        {"non-hex hexified texts",
         kMark + "regex = 0000zzZZ!!~~\nsampledata = GG\xC3\xA9\xC3\xA9qq\n", std::nullopt,
         kDefaultBoxes, 0, std::nullopt},
        {"Group-ID that is no number", kMark + "groupid = abc\n", "", kDefaultBoxes, 0, ""},
        {"Group-ID above the range", kMark + "groupid = 999999\n", "", kDefaultBoxes, 99, ""},
        {"Group-ID below the range", kMark + "groupid = -7\n", "", kDefaultBoxes, -2, ""},
        {"Group-ID beyond 64 bits", kMark + "groupid = 99999999999999999999999\n", "",
         kDefaultBoxes, 99, ""},
        {"Group-ID below 64 bits", kMark + "groupid = -99999999999999999999999\n", "",
         kDefaultBoxes, -2, ""},
        {"Group-ID with a tail", kMark + "groupid = 12abc\n", "", kDefaultBoxes, 12, ""},
        // Any number but 0 ticks a box, whatever its low 8 bits.
        {"box values other than 0 and 1",
         kMark + "anynewline = 7\ndotall = -1\nextended = 256\nmultiline = -256\nnocase = "
                 "99999999999999999999\n",
         "", "1111111", 0, ""},
        {"box values that are no numbers",
         kMark + "refresh = yes\nnormalize_lfs =\ndotall = on\nnocase = 1x\n", "", "0000100", 0,
         ""},
        {"duplicate keys: the first one counts",
         kMark + "regex = " + Hex("a") + "\nregex = " + Hex("b") +
             "\ngroupid = 3\ngroupid = 4\nrefresh = 0\nrefresh = 1\n",
         "a", "0000001", 3, ""},
        {"keys in other case", kMark + "REGEX = " + Hex("x") + "\nDotAll = 1\nGroupID = 7\n", "x",
         "0100011", 7, ""},
        {"missing keys", kMark + "multiline = 1\n", "", "0001011", 0, ""},
        {"without the mark", kFullLines, kRegex, kFullBoxes, 2, kSample},
        {"CRLF line ends", WithCrLf(full), kRegex, kFullBoxes, 2, kSample},
        {"CR line ends",
         [&] {
             std::string s = full;
             for (char& c : s) c = c == '\n' ? '\r' : c;
             return s;
         }(),
         kRegex, kFullBoxes, 2, kSample},
        {"blanks, tabs, comments and lines without =",
         "\t regex\t=   " + Hex("x") +
             " \t\n; groupid = 9\nno equals sign here\n= 5\n  groupid=8\t\n",
         "x", kDefaultBoxes, 8, ""},
        {"keys after a group line are not seen", kMark + "[group]\n" + kFullLines, "",
         kDefaultBoxes, 0, ""},
    };
    return cases;
}

std::vector<FileCase> RegexCases() {
    const std::string lines = "regex = " + Hex(kRegex) +
                              "\nanynewline = 1\ndotall = 0\nextended = 1\nmultiline = 0\n"
                              "nocase = 1\nrefresh = 0\nnormalize_lfs = 0\n";
    const std::string full = kMark + lines;
    static constexpr char kRegexBoxes[] = "1010100";
    return {
        {"complete", full, kRegex, kRegexBoxes, {}, {}},
        {"cut inside the regex value",
         full.substr(0, kMark.size() + 23),
         "(\\",
         kDefaultBoxes,
         {},
         {}},
        {"cut inside a key", full.substr(0, full.find("nocase") + 3), kRegex, "1010011", {}, {}},
        {"binary junk after the keys", full + Junk(64 << 10, 5), kRegex, kRegexBoxes, {}, {}},
        {"long regex value",
         kMark + "regex = 0000" + std::string(1 << 16, '8') + "\n",
         [] {
             std::string text;
             for (int i = 0; i < (1 << 14); ++i) text += "\xE8\xA2\x88";  // U+8888
             return text;
         }(),
         kDefaultBoxes,
         {},
         {}},
        {"huge value of an unknown key",
         full + "blob = " + HugeHexValue() + "\n",
         kRegex,
         kRegexBoxes,
         {},
         {}},
        {"thousands of unknown keys", UnknownKeysBefore(lines), kRegex, kRegexBoxes, {}, {}},
        {"odd-length hexified text",
         kMark + "regex = 0000610062006\n",
         "ab",
         kDefaultBoxes,
         {},
         {}},
        {"non-hex hexified text",
         kMark + "regex = 0000-/;:xyXY\n",
         std::nullopt,
         kDefaultBoxes,
         {},
         {}},
        {"box values other than 0 and 1",
         kMark + "anynewline = 7\ndotall = -1\nextended = 512\nrefresh = x\n",
         "",
         "1110001",
         {},
         {}},
        {"duplicate keys",
         kMark + "regex = " + Hex("a") + "\nREGEX = " + Hex("b") + "\nnocase = 1\nnocase = 0\n",
         "a",
         "0000111",
         {},
         {}},
        {"without the mark, CRLF", WithCrLf(lines), kRegex, kRegexBoxes, {}, {}},
    };
}

class DamagedFilesTest : public session_test::SessionTest {
  protected:
    // The file's name for the case: the load and the import take any name.
    std::string CaseFile(size_t index, const char* extension) {
        return home_ + "case" + std::to_string(index) + extension;
    }

    // What every load must leave, whatever the file held: values in range, valid text, the
    // expected values where the file has them, and nothing modified.
    static void ExpectLoaded(const FileCase& c, const Loaded& l, bool withSession) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(utf::IsValid(l.regex, nullptr));
        EXPECT_TRUE(utf::IsValid(l.sample, nullptr));
        if (c.regex) {
            EXPECT_EQ(l.regex, *c.regex);
        }
        if (c.boxes) {
            EXPECT_EQ(l.boxes, c.boxes);
        }
        if (!withSession) return;
        EXPECT_GE(l.groupId, -2);
        EXPECT_LE(l.groupId, 99);
        EXPECT_EQ(tk::GetGadgetText(gadget::GroupId), std::to_string(l.groupId));
        if (c.groupId) {
            EXPECT_EQ(l.groupId, *c.groupId);
        }
        if (c.sample) {
            EXPECT_EQ(l.sample, *c.sample);
        }
    }

    // The loaded state counts as unmodified, and the first edit marks it.
    void ExpectUnmodifiedUntilAnEdit(const std::string& fileName) {
        EXPECT_FALSE(IsSessionModified());
        TitlePass();
        EXPECT_EQ(Title(), "Tekavo - [" + fileName + "]");
        int64_t box = tk::GetGadgetState(gadget::DotAll);
        tk::SetGadgetState(gadget::DotAll, box != 0 ? 0 : 1);
        EXPECT_TRUE(IsSessionModified());
        TitlePass();
        EXPECT_EQ(Title(), "Tekavo - [" + fileName + "*]");
        tk::SetGadgetState(gadget::DotAll, box);
        TitlePass();
        EXPECT_EQ(Title(), "Tekavo - [" + fileName + "]");
    }

    void LoadThroughTheMenu(const std::string& path) {
        tk::testing::QueueRequesterAnswer(path);
        Menu(menu::LoadSession);
    }
    void ImportThroughTheMenu(const std::string& path) {
        tk::testing::QueueRequesterAnswer(path);
        Menu(menu::ImportRegex);
    }
};

TEST_F(DamagedFilesTest, DamagedDefaultSessionAtStartUp) {
    for (const FileCase& c : SessionCases()) {
        SCOPED_TRACE(c.name);
        testsupport::WriteFile(Session(), c.bytes);
        Start();
        ExpectLoaded(c, ReadBack(), true);
        ExpectUnmodifiedUntilAnEdit("default.session");
        // Closing asks nothing and writes nothing.
        CloseBox();
        EXPECT_TRUE(QuitRequested);
        EXPECT_EQ(testsupport::ReadFile(Session()), c.bytes);
        EXPECT_EQ(Shown("message"), 0u);
        CloseAll();
    }
}

TEST_F(DamagedFilesTest, DamagedSessionsLoadedFromTheMenuAndSavedAgain) {
    Start();
    std::vector<FileCase> cases = SessionCases();
    for (size_t i = 0; i < cases.size(); ++i) {
        const FileCase& c = cases[i];
        SCOPED_TRACE(c.name);
        std::string file = CaseFile(i, ".session");
        testsupport::WriteFile(file, c.bytes);
        LoadThroughTheMenu(file);
        ASSERT_EQ(SessionFilePath, file);
        Loaded loaded = ReadBack();
        ExpectLoaded(c, loaded, true);
        ExpectUnmodifiedUntilAnEdit(FilePartOf(file));
        EXPECT_EQ(testsupport::ReadFile(file), c.bytes);
        EXPECT_EQ(Shown("message"), 0u);

        // Saved by the user, the file loads back to the same state over other edits.
        Menu(menu::SaveSession);
        Scintilla_SetPlainText(gadget::RegexEditor, "changed");
        Scintilla_SetPlainText(gadget::SampleEditor, "changed");
        tk::testing::QueueRequesterAnswer("no");
        LoadThroughTheMenu(file);
        EXPECT_EQ(Shown("message"), 1u);
        EXPECT_EQ(ReadBack(), loaded);
        EXPECT_FALSE(IsSessionModified());
        EXPECT_EQ(tk::testing::PendingRequesterAnswers(), 0u);
        tk::testing::ClearShownRequesters();
    }
}

TEST_F(DamagedFilesTest, DamagedRegexFilesImported) {
    testsupport::WriteFile(Session(), kMark + "groupid = 5\nsampledata = " + Hex("kept") + "\n");
    Start();
    std::vector<FileCase> cases = RegexCases();
    for (size_t i = 0; i < cases.size(); ++i) {
        const FileCase& c = cases[i];
        SCOPED_TRACE(c.name);
        std::string file = CaseFile(i, ".regex");
        testsupport::WriteFile(file, c.bytes);
        ImportThroughTheMenu(file);
        ASSERT_EQ(RegexFilePath, file);
        Loaded imported = ReadBack();
        ExpectLoaded(c, imported, false);
        // The Group-ID, the sample and the title stay; the imported part is the snapshot's.
        EXPECT_EQ(imported.groupId, 5);
        EXPECT_EQ(imported.sample, "kept");
        ExpectUnmodifiedUntilAnEdit("default.session");
        EXPECT_EQ(testsupport::ReadFile(file), c.bytes);

        // Exported and imported again, the expression and its boxes come back.
        std::string copy = home_ + "copy.regex";
        tk::testing::QueueRequesterAnswer(copy);
        Menu(menu::ExportRegex);
        Scintilla_SetPlainText(gadget::RegexEditor, "other");
        tk::SetGadgetState(gadget::NoCase, imported.boxes[4] == '1' ? 0 : 1);
        ImportThroughTheMenu(copy);
        EXPECT_EQ(ReadBack(), imported);
        std::remove(copy.c_str());
    }
    EXPECT_EQ(Shown("message"), 0u);
    EXPECT_EQ(tk::testing::PendingRequesterAnswers(), 0u);
    EXPECT_EQ(testsupport::ReadFile(Session()),
              kMark + "groupid = 5\nsampledata = " + Hex("kept") + "\n");
}

// A file that is no regex file: nothing of it reaches the expression or its boxes, which stay
// as they were, and a message names the file.
TEST_F(DamagedFilesTest, FilesThatAreNoRegexFilesAreRefusedOnImport) {
    Start();
    const std::string scratch = home_ + "scratch";
    ASSERT_EQ(mkdir(scratch.c_str(), 0700), 0);
    const std::string lines = "regex = " + Hex(kRegex) + "\ndotall = 1\n";
    struct Refused {
        const char* name;
        std::string bytes;  // for a regular file
        const char* kind;
        const char* why;
    };
    const Refused cases[] = {
        {"empty file", "", "regular file", "holds no Tekavo regex"},
        {"binary junk", Junk(64 << 10, 4), "regular file", "holds no Tekavo regex"},
        {"keys only after a group", kMark + "[regex]\n" + lines, "regular file",
         "holds no Tekavo regex"},
        {"saved as UTF-16 by an editor", AsUtf16(lines), "regular file", "holds no Tekavo regex"},
        {"pipe", "", "pipe", "could not be read"},
        {"link to a device", "", "link to a device", "could not be read"},
        {"folder", "", "folder", "could not be read"},
        {"missing", "", "missing", "could not be read"},
    };
    int index = 0;
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = CaseFile(static_cast<size_t>(index), ".regex");
        const std::string targets = scratch + "/" + std::to_string(index++);
        ASSERT_EQ(mkdir(targets.c_str(), 0700), 0);
        if (!testsupport::MakeFileKind(c.kind, file, targets, c.bytes)) continue;
        Scintilla_SetPlainText(gadget::RegexEditor, "keep(me)");
        tk::SetGadgetState(gadget::DotAll, 1);
        const std::string regexFile = RegexFilePath;
        const Loaded before = ReadBack();
        const std::string onDisk = testsupport::DescribeFile(file);
        tk::testing::ClearShownRequesters();
        tk::testing::QueueRequesterAnswer(file);
        tk::testing::QueueRequesterAnswer("ok");
        Menu(menu::ImportRegex);
        EXPECT_EQ(ReadBack(), before);
        EXPECT_EQ(RegexFilePath, regexFile);
        EXPECT_EQ(testsupport::DescribeFile(file), onDisk);
        ASSERT_EQ(Shown("message"), 1u);
        const std::string text = tk::testing::ShownRequesters().back().text;
        EXPECT_EQ(text, "The file \"" + file + "\" " + c.why + ".");
        EXPECT_EQ(tk::testing::PendingRequesterAnswers(), 0u);
    }
}

// A file larger than any regex file, its regex keys first: neither the import nor an export into
// it reads it; a message names it, and the expression, its boxes and the file stay.
TEST_F(DamagedFilesTest, RegexFilesLargerThanAnyRealOneAreNotRead) {
    Start();
    const std::string file = home_ + "huge.regex";
    testsupport::WriteFile(file, kMark + "regex = " + Hex(kRegex) + "\ndotall = 1\n");
    // Zeros up to one byte past 32 MB, as a sparse file.
    const off_t size = (off_t{32} << 20) + 1;
    ASSERT_EQ(truncate(file.c_str(), size), 0);
    const auto unchanged = [&] {
        struct stat st;
        return stat(file.c_str(), &st) == 0 && st.st_size == size;
    };
    Scintilla_SetPlainText(gadget::RegexEditor, "keep(me)");
    const std::string regexFile = RegexFilePath;
    const Loaded before = ReadBack();

    tk::testing::QueueRequesterAnswer(file);
    tk::testing::QueueRequesterAnswer("ok");
    Menu(menu::ImportRegex);
    EXPECT_EQ(ReadBack(), before);
    EXPECT_EQ(RegexFilePath, regexFile);
    ASSERT_EQ(Shown("message"), 1u);
    EXPECT_EQ(tk::testing::ShownRequesters().back().text,
              "The file \"" + file + "\" could not be read.");
    EXPECT_TRUE(unchanged());

    tk::testing::ClearShownRequesters();
    tk::testing::QueueRequesterAnswer(file);
    tk::testing::QueueRequesterAnswer("ok");
    Menu(menu::ExportRegex);
    ASSERT_EQ(Shown("message"), 1u);
    EXPECT_EQ(tk::testing::ShownRequesters().back().text,
              "The file \"" + file + "\" could not be saved:\nthe file cannot be read.");
    EXPECT_TRUE(unchanged());
    EXPECT_EQ(tk::testing::PendingRequesterAnswers(), 0u);
}

struct PreferencesCase {
    const char* name;
    std::string bytes;
    bool wrap, tokens;
    int64_t build;
};

TEST_F(DamagedFilesTest, DamagedPreferencesAtStartUpGiveAWorkingWorkbench) {
    const std::string full = kMark + "previously_used_build = 60\nline_wrap = 1\nshow_tokens = 1\n";
    const PreferencesCase cases[] = {
        {"complete", full, true, true, 60},
        {"binary junk", Junk(64 << 10, 6), false, false, 0},
        {"binary junk after the mark", kMark + Junk(64 << 10, 7), false, false, 0},
        {"cut inside a key", full.substr(0, full.find("show_tokens") + 6), true, false, 60},
        {"cut inside a value", full.substr(0, full.find("60") + 1), false, false, 6},
        {"line_wrap that is no number", kMark + "line_wrap = zz\nshow_tokens = 1\n", false, true,
         0},
        {"values other than 0 and 1", kMark + "line_wrap = -1\nshow_tokens = 7\n", true, true, 0},
        {"numbers beyond 64 bits",
         kMark + "previously_used_build = 99999999999999999999\nline_wrap = 99999999999999999999\n",
         true, false, INT64_MAX},
        // Larger than any real preferences file: not read at all.
        {"huge", UnknownKeysBefore("blob = " + HugeHexValue() + "\nline_wrap = 1\n"), false, false,
         0},
        {"CRLF without the mark", WithCrLf("line_wrap = 1\nshow_tokens = 1\n"), true, true, 0},
        {"saved as UTF-16 by an editor", AsUtf16("line_wrap = 1\nshow_tokens = 1\n"), false, false,
         0},
    };
    const std::string prefs = home_ + ".tekavo.pref";
    for (const PreferencesCase& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WriteFile(prefs, c.bytes);
        Start();
        // A build below the running one is raised by the update news, which rewrites the file.
        const int64_t build = c.build < 60 ? 60 : c.build;
        EXPECT_EQ(Preferences.previously_used_build, build);
        EXPECT_EQ(tk::GetMenuItemState(menu::MainMenu, menu::LineWrapping), c.wrap);
        EXPECT_EQ(_ScintillaSendMessage(gadget::SampleEditor, SCI_GETWRAPMODE),
                  c.wrap ? SC_WRAP_CHAR : SC_WRAP_NONE);
        EXPECT_EQ(tk::GetGadgetState(gadget::ShowTokens), c.tokens ? 1 : 0);
        if (c.build < 60) {
            EXPECT_EQ(testsupport::ReadFile(prefs),
                      kMark + "previously_used_build = 60\nline_wrap = " +
                          std::to_string(Preferences.line_wrap) +
                          "\nshow_tokens = " + std::to_string(Preferences.show_tokens) + "\n");
        } else {
            EXPECT_EQ(testsupport::ReadFile(prefs), c.bytes);
        }

        // Typing an expression gets it checked.
        ScintillaSendText(gadget::RegexEditor, SCI_ADDTEXT, 6, "(a)(b)");
        const std::string counted = "CountRegularExpressionGroups:\t2";
        testwait::RunPassesUntil([&] {
            return Scintilla_GetText(gadget::InformationPanel, 0).find(counted) !=
                   std::string::npos;
        });
        EXPECT_NE(Scintilla_GetText(gadget::InformationPanel, 0).find(counted), std::string::npos);

        // The first change of a preference writes a sound file in place of the damaged one.
        Menu(menu::LineWrapping);
        EXPECT_EQ(testsupport::ReadFile(prefs),
                  kMark + "previously_used_build = " + std::to_string(build) +
                      "\nline_wrap = " + (c.wrap ? "0" : "1") +
                      "\nshow_tokens = " + std::to_string(Preferences.show_tokens) + "\n");
        EXPECT_EQ(Shown("message"), 0u);
        CloseAll();
    }
}

// ---- where the workbench writes ------------------------------------------------------------

// The files the workbench writes, over every kind of thing their names may stand for: a save
// lands in a regular file or a new one, through links; a pipe, a device, a folder or an endless
// chain of links is left as it was and named, in a message after a save the user asked for and
// in the log otherwise.
class WorkbenchFilesTest : public DamagedFilesTest {
  protected:
    void SetUp() override {
        DamagedFilesTest::SetUp();
        logs_ = testsupport::MakeTempDir();
        testsupport::WriteStubProgram(logs_, "logger");
        testsupport::PrependPath(logs_);
    }
    void TearDown() override {
        DamagedFilesTest::TearDown();
        testsupport::RemoveTree(logs_);
    }
    // Makes each kind at pathOf(index) holding content and calls act with the path and whether a
    // message will refuse the save (act queues its answer where it is due). The file must then
    // be written through or be as it was, and a refusal named by a message (or, with message
    // false, in the log).
    void ForEveryKind(const std::function<std::string(int)>& pathOf, const std::string& content,
                      bool message, const std::function<void(const std::string&, bool)>& act) {
        for (const testsupport::FileKind& kind : testsupport::FileKinds()) {
            SCOPED_TRACE(kind.name);
            const std::string path = pathOf(made_);
            const std::string scratch = logs_ + "/scratch" + std::to_string(made_++);
            ASSERT_EQ(mkdir(scratch.c_str(), 0700), 0);
            if (!testsupport::MakeFileKind(kind.name, path, scratch, content)) continue;
            const std::string before = testsupport::DescribeFile(path);
            tk::testing::ClearShownRequesters();
            act(path, !kind.writable && message);
            const std::string after = testsupport::DescribeFile(path);
            if (kind.writable) {
                EXPECT_EQ(after, testsupport::WrittenThrough(before, testsupport::ReadFile(path)));
                EXPECT_EQ(testsupport::ReadFile(path).substr(0, 4), kMark);
            } else {
                EXPECT_EQ(after, before);
            }
            EXPECT_EQ(ErrorShownAbout(path), !kind.writable && message);
            EXPECT_EQ(WarningsNaming(path), !kind.writable && !message ? 1u : 0u);
            EXPECT_EQ(tk::testing::PendingRequesterAnswers(), 0u);
            CloseAll();
            if (rmdir(path.c_str()) != 0) unlink(path.c_str());
        }
    }
    // The warnings logged since the last call that name path.
    size_t WarningsNaming(const std::string& path) {
        FlushSystemLog();
        const auto calls = testsupport::ReadStubCalls(logs_, "logger");
        const size_t n = testsupport::EntriesNaming(calls, seenLogCalls_, path);
        seenLogCalls_ = calls.size();
        return n;
    }
    std::string logs_;
    size_t seenLogCalls_ = 0;
    int made_ = 0;
};

TEST_F(WorkbenchFilesTest, SessionSavedByTheUser) {
    ForEveryKind([&](int i) { return home_ + "kind" + std::to_string(i) + ".session"; },
                 "regex = 0000\n", true,
                 [&](const std::string& path, bool refused) {
                     Start();
                     SessionFilePath = path;
                     Scintilla_SetPlainText(gadget::RegexEditor, "x+");
                     if (refused) tk::testing::QueueRequesterAnswer("ok");
                     Menu(menu::SaveSession);
                 });
}

TEST_F(WorkbenchFilesTest, RegexExportedByTheUser) {
    ForEveryKind([&](int i) { return home_ + "kind" + std::to_string(i) + ".regex"; },
                 "regex = 0000\n", true,
                 [&](const std::string& path, bool refused) {
                     Start();
                     Scintilla_SetPlainText(gadget::RegexEditor, "x+");
                     tk::testing::QueueRequesterAnswer(path);
                     if (refused) tk::testing::QueueRequesterAnswer("ok");
                     Menu(menu::ExportRegex);
                 });
}

// A preferences file linked to a device had the device replaced. The news of a first start
// saves the preferences unasked (the log names the file); "Linewrapping" saves them because the
// user changed one (a message names it).
TEST_F(WorkbenchFilesTest, PreferencesSavedAtStartAndByTheUser) {
    const std::string prefs = home_ + ".tekavo.pref";
    for (bool byTheUser : {false, true}) {
        SCOPED_TRACE(byTheUser ? "Linewrapping" : "the start's news");
        ForEveryKind([&](int) { return prefs; }, "line_wrap = 0\n", byTheUser,
                     [&](const std::string&, bool refused) {
                         Start();
                         if (!byTheUser) return;
                         // The start's own save is not this case's.
                         WarningsNaming(prefs);
                         if (refused) tk::testing::QueueRequesterAnswer("ok");
                         Menu(menu::LineWrapping);
                     });
    }
}

TEST_F(WorkbenchFilesTest, APreferencesFileLargerThanAnyRealOneIsNotRead) {
    const std::string prefs = home_ + ".tekavo.pref";
    std::string bytes = kMark + "previously_used_build = 60\nline_wrap = 1\nshow_tokens = 1\n";
    while (bytes.size() <= (1u << 20)) bytes += "; a comment that makes the file large\n";
    testsupport::WriteFile(prefs, bytes);
    Start();
    EXPECT_EQ(Preferences.line_wrap, 0);
    EXPECT_EQ(Preferences.show_tokens, 0);
    EXPECT_EQ(WarningsNaming(prefs), 1u);
    // At the limit, it is read.
    testsupport::WriteFile(prefs, bytes.substr(0, 1u << 20));
    CloseAll();
    Start();
    EXPECT_EQ(Preferences.line_wrap, 1);
    EXPECT_EQ(Preferences.show_tokens, 1);
    EXPECT_EQ(WarningsNaming(prefs), 0u);
}

// Working files that a kill during a save left beside the workbench's files go at the next
// start: only those of its naming, regular, of this user and older than the program.
TEST_F(WorkbenchFilesTest, WorkingFilesThatAKillLeftGoAtTheNextStart) {
    ASSERT_EQ(mkdir((home_ + ".Halvik").c_str(), 0700), 0);
    constexpr int64_t kHour = 3'600'000'000'000;
    struct Leftover {
        std::string path;
        int64_t ageNs;  // mtime relative to the program's start
        bool goes;
    };
    const Leftover leftovers[] = {
        {Session() + ".tekavo-save.Ab12Cd", -kHour, true},
        {home_ + "Tekavo/mine.session.tekavo-save.r4t5y6", -kHour, true},
        {home_ + ".tekavo.pref.tekavo-save.Xy34Zw", -kHour, true},
        {home_ + ".Halvik/InputRequesterWithHistory.tekavo-save.q1w2e3", -kHour, true},
        {Session() + ".tekavo-save.N3w3r1", kHour, false},
        {Session() + ".backup", -kHour, false},
        {home_ + "Tekavo/notes.txt", -kHour, false},
    };
    const int64_t start = tk::ProgramStartTimeNs();
    for (const Leftover& l : leftovers) {
        testsupport::WriteFile(l.path, "leftover");
        const int64_t at = start + l.ageNs;
        const struct timespec times[2] = {{at / 1'000'000'000, at % 1'000'000'000},
                                          {at / 1'000'000'000, at % 1'000'000'000}};
        ASSERT_EQ(utimensat(AT_FDCWD, l.path.c_str(), times, 0), 0);
    }
    Start();
    for (const Leftover& l : leftovers) {
        EXPECT_EQ(!session_test::Exists(l.path), l.goes) << l.path;
    }
}

}  // namespace
