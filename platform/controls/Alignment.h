#pragma once
// How a text is aligned, and on which side of a box a caption stands.

#include <cstdint>
#include <string>
#include <vector>

namespace pickchar {

enum class TAlignment : std::uint8_t { taLeftJustify, taRightJustify, taCenter };
using TLeftRight = TAlignment;  // taLeftJustify or taRightJustify
constexpr TAlignment taLeftJustify = TAlignment::taLeftJustify;
constexpr TAlignment taRightJustify = TAlignment::taRightJustify;
constexpr TAlignment taCenter = TAlignment::taCenter;

// The values' names as resources spell them, for the published Alignment
// properties; made when a class's properties are, not at start-up.
inline std::vector<std::string> AlignmentNames() { return {"taLeftJustify", "taRightJustify", "taCenter"}; }
inline std::vector<std::string> LeftRightNames() { return {"taLeftJustify", "taRightJustify"}; }

}  // namespace pickchar
