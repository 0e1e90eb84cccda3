#include "vorn/runtime/params.hpp"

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
    if (form == call_form::positional && !first) text += ", /";
    text += ")\n--\n\n";
    if (doc) text += doc;
    return text;
}

const char* kept_text_signature(const char* name, const char* self, const param* ps, int n,
                                call_form form, const char* doc) {
    // Kept for the life of the process, as the docstring it becomes.
    auto* kept = new std::string(text_signature(name, self, ps, n, form, doc));
    return kept->c_str();
}

}  // namespace vorn
