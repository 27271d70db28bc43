// The upload form: the unfinished front end for sharing expressions. It shows the rules of
// sharing, the expression with its options and fields for title, author, password and
// description; its buttons and close box have no action, and nothing is sent anywhere.
#pragma once
#include <string>

// The rules, in canvas markup.
extern const std::string UploadRulesText;

// Builds and shows the form; while it is open, brings it to the front and rebuilds nothing.
void OpenUploadForm();
