// What the text requester does besides opening and closing that needs no window: following a
// hyperlink of its text (the program-wide table of link callbacks, filled by the caller before
// it opens a requester) and the list notation of the Find list's cells.
#pragma once
#include <cstdint>
#include <string>

using EditTextRequesterNumberLink = void (*)(int64_t argument);
using EditTextRequesterTextLink = void (*)(const std::string& argument);

// A "callback://name/#123" link calls the number procedure of name; "callback://name/$text"
// the text procedure. Registering a name again replaces that kind of procedure.
void RegisterEditTextRequesterLinkCallback(const std::string& name,
                                           EditTextRequesterNumberLink callback);
void RegisterEditTextRequesterLinkCallback(const std::string& name,
                                           EditTextRequesterTextLink callback);
void ClearEditTextRequesterLinkCallbacks();

// A link target taken apart: a callback with a number or a text, the browser, or nothing.
struct EditTextRequesterLinkTarget {
    enum Kind { Nothing, NumberCallback, TextCallback, Browser } kind = Nothing;
    std::string name;      // callback name
    int64_t number = 0;    // NumberCallback's argument
    std::string argument;  // TextCallback's argument; Browser's address
};
EditTextRequesterLinkTarget ParseEditTextRequesterLink(const std::string& target);

// Follows the target: calls the registered procedure, or opens the browser. A name without a
// procedure of the argument's kind does nothing.
void FollowEditTextRequesterLink(const std::string& target);

// A Find list cell: every backslash doubled first, then "|" as "\|" and a line feed as "\\n",
// so that the list reads back exactly the found text.
std::string EscapeFindListCell(const std::string& text);
