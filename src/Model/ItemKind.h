#pragma once

#include <QHashFunctions>
#include <QString>
#include <array>
#include <optional>

// What a clipping is; stored in the library as its text.
enum class ItemKind { text, code, link, image, screenshot, file, color, app };

namespace ItemKinds {

inline constexpr std::array<ItemKind, 8> all = {ItemKind::text, ItemKind::code, ItemKind::link, ItemKind::image,
    ItemKind::screenshot, ItemKind::file, ItemKind::color, ItemKind::app};

// The stored text: "text", "code", "link", "image", "screenshot", "file", "color", "app".
QString toText(ItemKind kind);
// No kind for any other text.
std::optional<ItemKind> fromText(const QString& text);
// The kind's word in titles: "Text", "Code", "Link", "Image", "Screenshot", "File", "Color", "App".
QString word(ItemKind kind);

} // namespace ItemKinds

inline size_t qHash(ItemKind kind, size_t seed = 0) noexcept { return ::qHash(static_cast<int>(kind), seed); }
