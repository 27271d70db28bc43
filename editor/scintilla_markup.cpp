// The text setters and hyperlinks of the editors. Markup texts declare styles in a leading
// "{{{key:value;...}}}" block; tags of declared names are taken out of the shown text and their
// ranges styled; link styles register hyperlinks whose clicks post a program event.
#include "editor/scintilla_markup.h"

#include <glib.h>
#include <pcre.h>

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Scintilla.h"
#include "editor/scintilla_core.h"
#include "editor/scintilla_indicators.h"
#include "editor/scintilla_styles.h"
#include "editor/scintilla_text.h"
#include "foundation/callstack.h"
#include "foundation/regex_extract.h"
#include "platform/pcre_regex.h"
#include "toolkit/toolkit.h"

namespace {

std::list<ScintillaHyperlink> g_hyperlinks;

// --- The style block: "key:value" pairs, lower-cased, with colour notations normalised ---------

struct StylePair {
    std::string key, value;
};

std::string Lower(const std::string& text) {
    gchar* lowered = g_utf8_strdown(text.c_str(), static_cast<gssize>(text.size()));
    std::string result(lowered);
    g_free(lowered);
    return result;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos; pos += to.size()) {
        text.replace(pos, from.size(), to);
    }
}

std::string NormaliseColour(const std::string& value) {
    auto digits = [&](size_t at) { return at < value.size() ? value.substr(at, 2) : ""; };
    if (value.rfind("#bgr#", 0) == 0) return "#" + digits(9) + digits(7) + digits(5);
    if (value.rfind("#rgb#", 0) == 0) return "#" + digits(5) + digits(7) + digits(9);
    if (value.rfind("$", 0) == 0) return "#" + digits(5) + digits(3) + digits(1);
    return value;
}

// Spaces vanish everywhere; the pairs may be wrapped in braces; LF and CR separate like ";".
std::vector<StylePair> ParseStyleBlock(std::string text) {
    std::erase(text, ' ');
    std::erase(text, '\t');
    if (size_t open = text.find('{'); open != std::string::npos) text = text.substr(open + 1);
    if (size_t close = text.find('}'); close != std::string::npos) text.resize(close);
    ReplaceAll(text, "\n", ";");
    ReplaceAll(text, "\r", ";");
    while (text.find(";;") != std::string::npos) ReplaceAll(text, ";;", ";");
    std::vector<StylePair> pairs;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find(';', pos);
        std::string field = text.substr(pos, end == std::string::npos ? end : end - pos);
        if (field.empty()) break;
        size_t colon = field.find(':');
        StylePair pair;
        pair.key = Lower(field.substr(0, colon));
        if (colon != std::string::npos) {
            size_t second = field.find(':', colon + 1);
            pair.value = NormaliseColour(Lower(field.substr(
                colon + 1, second == std::string::npos ? second : second - colon - 1)));
        }
        pairs.push_back(std::move(pair));
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    return pairs;
}

// A colour name or "#RRGGBB" as 0x00BBGGRR; anything else is black.
int64_t ColourFromText(const std::string& text) {
    static const std::map<std::string, int64_t> names = {
        {"black", 0x000000},   {"gray", 0x808080},  {"lightgray", 0xD3D3D3}, {"maroon", 0x000080},
        {"red", 0x0000FF},     {"green", 0x008000}, {"lime", 0x00FF00},      {"olive", 0x008080},
        {"yellow", 0x00FFFF},  {"navy", 0x800000},  {"blue", 0xFF0000},      {"purple", 0x800080},
        {"fuchsia", 0xFF00FF}, {"teal", 0x808000},  {"aqua", 0xFFFF00},      {"silver", 0xC0C0C0},
        {"white", 0xFFFFFF},
    };
    std::string lowered = Lower(text);
    if (auto it = names.find(lowered); it != names.end()) return it->second;
    if (lowered.empty() || lowered[0] != '#') return 0;
    auto pair = [&](size_t at) {
        int64_t value = 0;
        for (size_t i = at; i < at + 2 && i < lowered.size() && g_ascii_isxdigit(lowered[i]); ++i) {
            value = value * 16 + g_ascii_xdigit_value(lowered[i]);
        }
        return value;
    };
    return pair(1) | (pair(3) << 8) | (pair(5) << 16);
}

// --- Declared styles ------------------------------------------------------------------------

struct DeclaredStyles {
    std::map<std::string, int64_t> styles;  // name -> style number
    std::map<std::string, bool> links;      // names of link styles
    std::vector<std::string> linkNames;     // in declaration order
};

struct PendingStyle {
    std::string name;
    int64_t fore = 0, back = tk::kNone;
    bool link = false, underline = false, bold = false, italic = false;
    std::string font = "Courier New";
    int64_t size = 10;
};

void CloseStyle(int64_t gadget, PendingStyle& p, DeclaredStyles& declared) {
    if (p.name.empty()) return;
    int64_t s = Scintilla_CreateStyle(gadget, p.font, p.size, p.fore, 0, p.back);
    declared.styles[p.name] = s;
    if (p.link) {
        declared.links[p.name] = true;
        declared.linkNames.push_back(p.name);
        _ScintillaSendMessage(gadget, SCI_STYLESETHOTSPOT, s, 1);
    }
    if (p.underline) _ScintillaSendMessage(gadget, SCI_STYLESETUNDERLINE, s, 1);
    if (p.bold) _ScintillaSendMessage(gadget, SCI_STYLESETBOLD, s, 1);
    if (p.italic) _ScintillaSendMessage(gadget, SCI_STYLESETITALIC, s, 1);
    p.fore = 0;
    p.back = tk::kNone;
    p.link = p.underline = p.bold = p.italic = false;
}

bool KeyIn(const std::string& key, std::initializer_list<const char*> keys) {
    for (const char* k : keys) {
        if (key == k) return true;
    }
    return false;
}

DeclaredStyles DeclareStyles(int64_t gadget, const std::string& block) {
    DeclaredStyles declared;
    PendingStyle p;
    for (const StylePair& pair : ParseStyleBlock(block)) {
        const std::string& k = pair.key;
        if (KeyIn(k, {"style-id", "id", "style", "style-name", "name", "tag-id", "tag"})) {
            CloseStyle(gadget, p, declared);
            p.name = pair.value;
        } else if (KeyIn(k, {"color", "fontcolor", "font-color", "fgc", "fg", "fc",
                             "foreground-color"})) {
            p.fore = ColourFromText(pair.value);
        } else if (KeyIn(k, {"backgroundcolor", "background-color", "bgc", "bg", "bc"})) {
            p.back = ColourFromText(pair.value);
        } else if (KeyIn(k, {"link", "hyperlink", "hlink", "a", "href"})) {
            p.link = true;
        } else if (k == "underline") {
            p.underline = true;
        } else if (k == "bold") {
            p.bold = true;
        } else if (k == "italic") {
            p.italic = true;
        } else if (k == "font") {
            p.font = pair.value;
        } else if (k == "size") {
            p.size = g_ascii_strtoll(pair.value.c_str(), nullptr, 10);
        }
    }
    CloseStyle(gadget, p, declared);
    return declared;
}

// --- Link tags ------------------------------------------------------------------------------

// Every character that is not a letter or digit is taken literally in the pattern.
std::string EscapeForPattern(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (static_cast<unsigned char>(c) < 0x80 && !g_ascii_isalnum(c)) out += '\\';
        out += c;
    }
    return out;
}

std::string Trim(const std::string& text) {
    size_t from = text.find_first_not_of(' ');
    if (from == std::string::npos) return "";
    return text.substr(from, text.find_last_not_of(' ') - from + 1);
}

// Registers one hyperlink per link tag in text order and drops the tags' attributes.
void RegisterLinks(int64_t gadget, const DeclaredStyles& declared, std::string& body) {
    std::string names;
    for (const std::string& name : declared.linkNames) {
        names += (names.empty() ? "" : "|") + EscapeForPattern(name);
    }
    std::string pattern = "\\<(" + names + "){1}(?:\\s+(\\w+)\\s*=\\s*\"([^\"]*)\")?\\s*\\>";
    const int regex = tk::CreateRegularExpression(pattern, PCRE_CASELESS | PCRE_MULTILINE);
    if (!regex) return;
    std::string rewritten;
    size_t copied = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(RegexMutex);
        // The program's own expression: never ended by a budget the user's expression spent.
        const tk::RegexOwnBudgetScope programsOwn;
        tk::RegexMatcher matcher(regex, body);
        const std::string_view subject = matcher.Subject();
        auto group = [&](int g) {
            return matcher.GroupMatched(g) ? Trim(std::string(matcher.GroupString(g)))
                                           : std::string();
        };
        while (matcher.NextMatch()) {
            ScintillaHyperlink link;
            link.gadget = gadget;
            link.isLink = declared.links.count(group(1)) ? 1 : 0;
            link.href = Lower(group(2)) == "href" ? group(3) : "";
            g_hyperlinks.push_back(std::move(link));
            const size_t start = static_cast<size_t>(matcher.GroupByteStart(0));
            rewritten += subject.substr(copied, start - copied);
            rewritten += "<" + group(1) + ">";
            copied = static_cast<size_t>(matcher.GroupByteEnd(0));
        }
        rewritten += subject.substr(copied);
    }
    tk::FreeRegularExpression(regex);
    body = std::move(rewritten);
}

// --- Tags of declared styles, on code points --------------------------------------------------

// A text and its lower-cased twin of the same length, cut in step.
struct TaggedText {
    std::u32string text, lower;

    explicit TaggedText(const std::string& utf8) {
        glong n = 0;
        gunichar* chars = g_utf8_to_ucs4_fast(utf8.c_str(), static_cast<glong>(utf8.size()), &n);
        text.assign(chars, chars + n);
        g_free(chars);
        lower = text;
        for (char32_t& c : lower) c = g_unichar_tolower(c);
    }
    void Erase(size_t at, size_t length) {
        text.erase(at, length);
        lower.erase(at, length);
    }
    std::string Utf8() const {
        gchar* utf8 = g_ucs4_to_utf8(reinterpret_cast<const gunichar*>(text.data()),
                                     static_cast<glong>(text.size()), nullptr, nullptr, nullptr);
        std::string result(utf8 ? utf8 : "");
        g_free(utf8);
        return result;
    }
};

std::u32string Tag(const std::string& name, bool closing) {
    TaggedText tag((closing ? "</" : "<") + name + ">");
    return tag.lower;
}

std::string DisplayText(const std::string& body, const DeclaredStyles& declared) {
    TaggedText shown(body);
    for (const auto& [name, style] : declared.styles) {
        for (bool closing : {false, true}) {
            std::u32string tag = Tag(name, closing);
            for (size_t pos = 0; (pos = shown.lower.find(tag, pos)) != std::u32string::npos;) {
                shown.Erase(pos, tag.size());
            }
        }
    }
    return shown.Utf8();
}

void StyleTags(int64_t gadget, const std::string& body, const DeclaredStyles& declared) {
    TaggedText work(body);
    for (;;) {
        size_t start = std::u32string::npos;
        const std::string* found = nullptr;
        for (const auto& [name, style] : declared.styles) {
            size_t pos = work.lower.find(Tag(name, false));
            if (pos < start) {
                start = pos;
                found = &name;
            }
        }
        if (!found) return;
        work.Erase(start, Tag(*found, false).size());
        std::u32string closing = Tag(*found, true);
        size_t end = work.lower.find(closing);
        // A missing or misplaced closing tag ends the pass.
        if (end == std::u32string::npos || end < start) return;
        work.Erase(end, closing.size());
        Scintilla_StyleChars(gadget, static_cast<int64_t>(start), static_cast<int64_t>(end - start),
                             declared.styles.at(*found));
        if (declared.links.count(*found)) {
            for (ScintillaHyperlink& link : g_hyperlinks) {
                if (link.gadget == gadget && link.start == -1) {
                    link.start = static_cast<int64_t>(start);
                    break;
                }
            }
        }
    }
}

// Clears the old content's styles and marks and puts the new text in.
// Texts from this length on get room to grow by a fraction of their length.
constexpr int64_t kRoomWorthyLength = 1 << 20;
constexpr int64_t kRoomPerLength = 64;

void ReplaceText(int64_t gadget, const std::string& text) {
    // The new text arrives unstyled, so the old one is not restyled first: for a sample of many
    // megabytes that cost a count of its characters and a pass over every byte.
    Scintilla_Unfind(gadget);
    // The editing component leaves no room behind a text it was given whole, so that one of the
    // next keys would copy the whole document into a larger buffer. The room is made in the
    // emptied document (emptying it frees any room made before), as one undo step with the
    // new text.
    const auto length = static_cast<int64_t>(text.size());
    if (length < kRoomWorthyLength) {
        ScintillaSendText(gadget, SCI_SETTEXT, 0, text);
    } else {
        _ScintillaSendMessage(gadget, SCI_BEGINUNDOACTION);
        _ScintillaSendMessage(gadget, SCI_DELETERANGE, 0, Scintilla_GetTextLength(gadget));
        _ScintillaSendMessage(gadget, SCI_ALLOCATE, length + length / kRoomPerLength);
        ScintillaSendText(gadget, SCI_SETTEXT, 0, text);
        _ScintillaSendMessage(gadget, SCI_ENDUNDOACTION);
    }
    Scintilla_ForgetTextCache();
}

}  // namespace

int64_t Scintilla_SetText(int64_t gadget, const std::string& text) {
    CallstackScope s("Scintilla_SetText");
    size_t blockEnd = text.rfind("{{{", 0) == 0 ? text.find("}}}", 3) : std::string::npos;
    // Without a closing "}}}" the text has no style block and is shown as it is.
    if (blockEnd == std::string::npos) {
        ReplaceText(gadget, text);
        return 0;
    }
    std::string body = text.substr(blockEnd + 3);
    DeclaredStyles declared = DeclareStyles(gadget, text.substr(3, blockEnd - 3));
    if (!declared.linkNames.empty()) RegisterLinks(gadget, declared, body);
    ReplaceText(gadget, DisplayText(body, declared));
    StyleTags(gadget, body, declared);
    return 0;
}

int64_t Scintilla_SetPlainText(int64_t gadget, const std::string& text) {
    CallstackScope s("Scintilla_SetPlainText");
    ReplaceText(gadget, text);
    return 0;
}

int64_t Scintilla_ReplacePlainTextRange(int64_t gadget, int64_t start, int64_t end,
                                        std::string_view text) {
    CallstackScope s("Scintilla_ReplacePlainTextRange");
    _ScintillaSendMessage(gadget, SCI_SETTARGETRANGE, start, end);
    _ScintillaSendMessage(gadget, SCI_REPLACETARGET, static_cast<int64_t>(text.size()),
                          reinterpret_cast<int64_t>(text.data()));
    Scintilla_ForgetTextCache();
    return 0;
}

int64_t Scintilla_DefaultCallBack(int64_t gadget, SCNotification* notification) {
    CallstackScope s("Scintilla_DefaultCallBack");
    if (!notification || notification->nmhdr.code != SCN_HOTSPOTRELEASECLICK) return 0;
    ScintillaHyperlink* clicked = nullptr;
    for (ScintillaHyperlink& link : g_hyperlinks) {
        if (link.gadget != gadget || link.start == -1) continue;
        if (Scintilla_ConvertBytePos2CharacterBytePos(gadget, link.start) <=
            notification->position) {
            clicked = &link;
        }
    }
    if (!clicked) return 0;
    scintilla_internal::SetClickedHyperlink(gadget, clicked);
    tk::PostEvent(kScintillaHyperlinkEvent, static_cast<int>(tk::kNone), gadget,
                  kScintillaHyperlinkEventType);
    return 0;
}

std::string Scintilla_GetHyperlinkHref(int64_t gadget) {
    CallstackScope s("Scintilla_GetHyperlinkHref");
    ScintillaHyperlink* link = scintilla_internal::ClickedHyperlink(gadget);
    return link ? link->href : "";
}

namespace scintilla_internal {
void ForgetHyperlinks(int64_t gadget) {
    g_hyperlinks.remove_if([&](const ScintillaHyperlink& l) { return l.gadget == gadget; });
}
}  // namespace scintilla_internal

namespace scintilla_testing {
const std::list<ScintillaHyperlink>& Hyperlinks() { return g_hyperlinks; }
}  // namespace scintilla_testing
