/*
 * Builds signatures in the form the interpreter reads from a docstring, and keeps such text for
 * the life of the process.
 */
#include "vorn/runtime/params.hpp"
#include <utility>

namespace vorn {

std::string text_signature(const char* name, const char* self, const param* ps, int n,
                           call_form form, const char* doc) {
    std::string text = name;
    text += '(';
    bool first = true;
    auto next = [&] {
        if (!first) text += ", ";
        first = false;
    };
    if (self) {
        next();
        text += self;
    }
    for (int i = 0; i < n; ++i) {
        next();
        text += ps[i].name;
        if (ps[i].default_text) {
            text += '=';
            text += ps[i].default_text;
        }
    }
    // A positional form adds ", /" after any written name: self "$module" with a and b=0 gives
    // "f($module, a, b=0, /)"; with nothing written it stays "f()".
    if (form == call_form::positional && !first) text += ", /";
    text += ")\n--\n\n";
    if (doc) text += doc;
    return text;
}

// The heap string is never freed, so the pointer stays valid wherever it is kept.
const char* kept_text(std::string text) { return (new std::string(std::move(text)))->c_str(); }

const char* kept_text_signature(const char* name, const char* self, const param* ps, int n,
                                call_form form, const char* doc) {
    return kept_text(text_signature(name, self, ps, n, form, doc));
}

}  // namespace vorn
