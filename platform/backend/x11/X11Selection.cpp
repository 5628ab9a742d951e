/*
 * Answers clipboard requests and reads clipboard replies as plain functions over atoms and bytes,
 * with the atoms passed in by the caller. X11ConvertClipboard picks the form by target,
 * X11ClipboardText reads text back by type. For long data, X11SelectionPieceBytes gives the piece
 * size and TX11Pieces walks the offsets; it holds no data itself.
 */
#include "platform/backend/x11/X11Selection.h"

#include <algorithm>

#include "platform/backend/Clipboard.h"
#include "platform/backend/x11/X11Translations.h"

namespace pickchar {

namespace {

TX11SelectionData Bytes(unsigned long type, std::string bytes) {
    TX11SelectionData data;
    data.Type = type;
    data.Format = 8;
    data.Bytes = std::move(bytes);
    return data;
}

TX11SelectionData Items(unsigned long type, std::vector<unsigned long> items) {
    TX11SelectionData data;
    data.Type = type;
    data.Format = 32;
    data.Items = std::move(items);
    return data;
}

}  // namespace

std::optional<TX11SelectionData> X11ConvertClipboard(unsigned long target, std::string_view text,
                                                     unsigned long ownedSince, const TX11SelectionAtoms& atoms) {
    if (target == atoms.Targets) {
        return Items(atoms.Atom, {atoms.Targets, atoms.Multiple, atoms.Timestamp, atoms.Utf8String, atoms.Text,
                                  atoms.String});
    }
    if (target == atoms.Timestamp) return Items(atoms.Integer, {ownedSince});
    if (target == atoms.Utf8String) return Bytes(atoms.Utf8String, std::string(text));
    // With a replacement given, Utf8ToLatin1 has a result for every text, so the dereference needs
    // no check.
    if (target == atoms.String) return Bytes(atoms.String, *Utf8ToLatin1(text, '?'));
    // TEXT lets the owner choose: STRING where nothing is lost, as the
    // oldest requestors read only that.
    if (target == atoms.Text) {
        if (auto latin1 = Utf8ToLatin1(text)) return Bytes(atoms.String, std::move(*latin1));
        return Bytes(atoms.Utf8String, std::string(text));
    }
    return std::nullopt;
}

std::optional<std::string> X11ClipboardText(unsigned long type, int format, std::string_view bytes,
                                            const TX11SelectionAtoms& atoms) {
    if (format != 8) return std::nullopt;
    if (type == atoms.Utf8String) return ClipboardTextOf(bytes);
    if (type == atoms.String) return Latin1ToUtf8(bytes);
    return std::nullopt;
}

std::size_t X11SelectionPieceBytes(long maxRequestUnits) {
    constexpr std::size_t MostPiece = 256 * 1024;
    // ChangeProperty's header is 24 bytes; the rest is kept in reserve.
    constexpr std::size_t Header = 100;
    // A negative count is taken as 0. 65535 units make 262140 bytes, so a piece is 262040.
    const std::size_t request = static_cast<std::size_t>(std::max(maxRequestUnits, 0L)) * 4;
    // The core protocol's least largest request is 4096 bytes.
    return std::clamp(request > Header ? request - Header : 0, std::size_t{4096} - Header, MostPiece);
}

// At least one byte a piece: with 0 the first piece would be empty and end the transfer before any
// data went.
TX11Pieces::TX11Pieces(std::size_t total, std::size_t pieceBytes)
    : FTotal(total), FPieceBytes(std::max<std::size_t>(pieceBytes, 1)) {}

// 10 bytes in pieces of 4 give (0,4), (4,4), (8,2) and then (10,0), which sets Done.
TX11Pieces::TPiece TX11Pieces::Next() {
    const TPiece piece{FOffset, std::min(FPieceBytes, FTotal - FOffset)};
    FOffset += piece.Length;
    if (piece.Length == 0) FDone = true;
    return piece;
}

}  // namespace pickchar
