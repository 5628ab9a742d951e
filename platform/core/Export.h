#pragma once
// PICKCHAR_API marks the public interface of the libraries. They are built
// with hidden symbols, so a shared library shows only what carries it; in a
// static library it changes nothing. Classes carry it whole, so their type
// information and virtual tables are shared and exceptions and dynamic_cast
// work across the libraries and the program.

#define PICKCHAR_API __attribute__((visibility("default")))
