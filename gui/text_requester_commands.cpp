// Link callbacks of the text requester and the Find list's cell notation.
#include "gui/text_requester_commands.h"

#include <glib.h>

#include <map>

#include "foundation/programs.h"

namespace {

struct LinkProcedures {
    EditTextRequesterNumberLink number = nullptr;
    EditTextRequesterTextLink text = nullptr;
};

std::map<std::string, LinkProcedures>& LinkTable() {
    static std::map<std::string, LinkProcedures> table;
    return table;
}

constexpr std::string_view kCallbackScheme = "callback://";

}  // namespace

void RegisterEditTextRequesterLinkCallback(const std::string& name,
                                           EditTextRequesterNumberLink callback) {
    LinkTable()[name].number = callback;
}

void RegisterEditTextRequesterLinkCallback(const std::string& name,
                                           EditTextRequesterTextLink callback) {
    LinkTable()[name].text = callback;
}

void ClearEditTextRequesterLinkCallbacks() { LinkTable().clear(); }

EditTextRequesterLinkTarget ParseEditTextRequesterLink(const std::string& target) {
    EditTextRequesterLinkTarget result;
    const bool isCallback =
        target.size() >= kCallbackScheme.size() &&
        g_ascii_strncasecmp(target.c_str(), kCallbackScheme.data(), kCallbackScheme.size()) == 0;
    if (!isCallback) {
        result.kind = EditTextRequesterLinkTarget::Browser;
        result.argument = target;
        return result;
    }
    const std::string rest = target.substr(kCallbackScheme.size());
    const size_t slash = rest.find('/');
    result.name = rest.substr(0, slash);
    const std::string argument = slash == std::string::npos ? rest : rest.substr(slash + 1);
    if (argument.empty()) return result;
    if (argument[0] == '#') {
        // An optional minus and the digits up to the first other character; none gives 0, and
        // a number out of range is clamped.
        size_t end = 1;
        if (end < argument.size() && argument[end] == '-') ++end;
        while (end < argument.size() && g_ascii_isdigit(argument[end])) ++end;
        const std::string digits = argument.substr(1, end - 1);
        result.number = g_ascii_strtoll(digits.c_str(), nullptr, 10);
        result.kind = EditTextRequesterLinkTarget::NumberCallback;
    } else if (argument[0] == '$') {
        result.argument = argument.substr(1);
        result.kind = EditTextRequesterLinkTarget::TextCallback;
    }
    return result;
}

void FollowEditTextRequesterLink(const std::string& target) {
    const EditTextRequesterLinkTarget link = ParseEditTextRequesterLink(target);
    if (link.kind == EditTextRequesterLinkTarget::Browser) {
        OpenUrlInBrowser(link.argument);
        return;
    }
    auto it = LinkTable().find(link.name);
    if (it == LinkTable().end()) return;
    if (link.kind == EditTextRequesterLinkTarget::NumberCallback && it->second.number) {
        it->second.number(link.number);
    } else if (link.kind == EditTextRequesterLinkTarget::TextCallback && it->second.text) {
        it->second.text(link.argument);
    }
}

std::string EscapeFindListCell(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '|') {
            out += "\\|";
        } else if (c == '\n') {
            out += "\\\\n";
        } else {
            out += c;
        }
    }
    return out;
}
