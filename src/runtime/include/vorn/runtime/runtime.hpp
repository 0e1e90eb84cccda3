// The extension runtime: include this one header.
#pragma once
#include "vorn/runtime/ref.hpp"
#include "vorn/runtime/types.hpp"
#include "vorn/runtime/module.hpp"
#include "vorn/runtime/convert.hpp"
#include "vorn/runtime/args.hpp"
#include "vorn/runtime/props.hpp"
#include "vorn/runtime/classes.hpp"
#include "vorn/runtime/text.hpp"
#include "vorn/runtime/list_buffer.hpp"
#include "vorn/runtime/pickling.hpp"
#include "vorn/runtime/view.hpp"
#include "vorn/runtime/record.hpp"
