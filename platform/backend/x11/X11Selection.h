#pragma once
// The clipboard's conversions on X11 that need no display: what the owner
// answers for each target a requestor asks for, the pieces of a transfer
// in pieces (INCR), and the text of what another owner sent. Free of Xlib:
// atoms are the integers they are.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Export.h"

namespace pickchar {

// The atoms the conversions name.
struct PICKCHAR_API TX11SelectionAtoms {
    unsigned long Targets = 0;
    unsigned long Multiple = 0;
    unsigned long Timestamp = 0;
    unsigned long Text = 0;
    unsigned long Utf8String = 0;
    unsigned long String = 0;  // XA_STRING
    unsigned long Atom = 0;    // XA_ATOM
    unsigned long Integer = 0; // XA_INTEGER
};

// What the owner writes on the requestor's property for one target: bytes
// in format 8, or 32-bit items (atoms, a time) in format 32.
struct PICKCHAR_API TX11SelectionData {
    unsigned long Type = 0;
    int Format = 8;
    std::string Bytes;
    std::vector<unsigned long> Items;
};

// The clipboard's text converted to `target`: TARGETS lists what the owner
// converts to (TARGETS, MULTIPLE, TIMESTAMP, UTF8_STRING, TEXT, STRING),
// TIMESTAMP is the time it took the clipboard, UTF8_STRING the text as it
// is, STRING its Latin-1 form with '?' for what Latin-1 lacks, TEXT the
// Latin-1 form where it is exact, else UTF-8. Nothing for another target
// (MULTIPLE, a list of targets, is the owner's own work).
PICKCHAR_API std::optional<TX11SelectionData> X11ConvertClipboard(unsigned long target, std::string_view text,
                                                                  unsigned long ownedSince,
                                                                  const TX11SelectionAtoms& atoms);

// The text of what an owner wrote (format 8): UTF8_STRING as well-formed
// UTF-8, STRING from Latin-1; nothing for another type or format.
PICKCHAR_API std::optional<std::string> X11ClipboardText(unsigned long type, int format, std::string_view bytes,
                                                         const TX11SelectionAtoms& atoms);

// The largest piece of a property the owner writes in one request, given
// the server's largest request in 4-byte units: within that, less the
// request's own header, and at most 256 KiB, which every requestor reads
// in one go. Data larger than one piece goes in pieces (INCR).
PICKCHAR_API std::size_t X11SelectionPieceBytes(long maxRequestUnits);

// The pieces of a transfer in pieces: the data's bytes in order, each at
// most `pieceBytes` long, and then an empty piece, which ends the transfer.
class PICKCHAR_API TX11Pieces {
public:
    TX11Pieces(std::size_t total, std::size_t pieceBytes);
    struct TPiece {
        std::size_t Offset;
        std::size_t Length;
    };
    // The next piece; the empty one last, after which Done().
    TPiece Next();
    bool Done() const { return FDone; }

private:
    std::size_t FTotal;
    std::size_t FPieceBytes;
    std::size_t FOffset = 0;
    bool FDone = false;
};

}  // namespace pickchar
