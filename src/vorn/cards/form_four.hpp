// Card4p: the 4P control card, an 80-column line of 24 settings, plus six
// file and date texts that travel beside the line but are not part of it.
#pragma once
#include <Python.h>
#include <cstdint>
#include "vorn/runtime/slots.hpp"
#include "vorn/runtime/table.hpp"

struct Card4p_table;
struct Card4p {
    PyObject_HEAD
    Card4p_table* __pyx_vtab;
    int32_t geo_model, geo_pert, drag_pert, solar_rad_pert, lunar_solar_pert;
    int32_t f10, f10_avg, ap, geo_trunc, step_conv, og_pert, tide_pert;
    int32_t coord_sys, out_coord_sys;
    PyObject* reference_offset;  // exactly a str, or None
    int32_t n_terms, reeval, integ_step_mode, interp_mode, input_vector, _decay_control;
    int32_t step_size_method;
    double init_step_size;
    PyObject* card_type;
    PyObject *dca_file, *flux_file, *geo_file, *jpl_file, *jpl_start, *jpl_stop;
};

// Slots mirror the public methods and take the dispatch flag (0: a Python
// subclass's override runs, 1: always the class's own body). Null with an
// exception set on failure; slots 0 and 2 return None.
struct Card4p_table {
    PyObject* (*load_default)(Card4p* self, int skip_dispatch);
    PyObject* (*to_line_4p)(Card4p* self, int skip_dispatch);
    PyObject* (*load_line_4p)(Card4p* self, PyObject* line_4p, int skip_dispatch);
};
VORN_TABLE_SLOTS(Card4p_table, VORN_FLAGGED_SLOT(Card4p_table, load_default),
                 VORN_FLAGGED_SLOT(Card4p_table, to_line_4p),
                 VORN_FLAGGED_SLOT(Card4p_table, load_line_4p))
VORN_CLASS(Card4p, "vorn.cards.form_four", "Card4p", Card4p_table)
