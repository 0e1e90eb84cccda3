#include "vorn/runtime/classes.hpp"
#include <cstring>
#include <string>
#include "vorn/runtime/barrier.hpp"
#include "vorn/runtime/params.hpp"
#include "vorn/runtime/module.hpp"
#include "vorn/runtime/pickling.hpp"
#include "vorn/runtime/types.hpp"

namespace vorn {

namespace {

// A blank class filled from its description, not yet ready.
int fill_class(PyTypeObject& type, const class_spec& spec) {
    unsigned long flags = Py_TPFLAGS_DEFAULT;
    if (spec.subclassable) flags |= Py_TPFLAGS_BASETYPE;
    if (spec.traverse) flags |= Py_TPFLAGS_HAVE_GC;
    type = make_type(spec.name, spec.size, flags);
    const char* dot = std::strrchr(spec.name, '.');
    type.tp_doc = guarded(
        [&] {
            const char* name = dot ? dot + 1 : spec.name;
            if (spec.text_signature)
                return kept_text(std::string(name) + spec.text_signature + "\n--\n\n" +
                                 (spec.doc ? spec.doc : ""));
            return kept_text_signature(name, nullptr, spec.params, spec.nparams,
                                       call_form::keywords, spec.doc);
        },
        static_cast<const char*>(nullptr));
    if (!type.tp_doc) return -1;
    type.tp_base = spec.base;
    type.tp_new = spec.new_;
    type.tp_init = spec.init;
    type.tp_vectorcall = spec.vectorcall;
    type.tp_dealloc = spec.dealloc;
    type.tp_traverse = spec.traverse;
    type.tp_clear = spec.clear;
    type.tp_methods = spec.methods;
    type.tp_getset = spec.getset;
    type.tp_repr = spec.repr;
    type.tp_str = spec.str;
    type.tp_call = spec.call;
    type.tp_setattro = spec.setattro;
    return 0;
}

}  // namespace

int define_class(PyObject* module, PyTypeObject& type, const class_spec& spec) {
    // Made already, by an earlier execution of the module that failed after
    // it: references to the class and its instances may be held, so it stays
    // as it is and goes into the module again (the steps after making it are
    // run again too: the failure may have come from one of them).
    if (!(type.tp_flags & Py_TPFLAGS_READY) && fill_class(type, spec) < 0) return -1;
    if (add_type(module, &type) < 0 || note_class(&type) < 0) return -1;
    if (spec.table && publish_table(&type, spec.table, spec.describe) < 0) return -1;
    if (spec.refuse_pickling && refuse_pickling(&type, spec.refuse_pickling) < 0) return -1;
    return spec.ready ? spec.ready(&type) : 0;
}

}  // namespace vorn
