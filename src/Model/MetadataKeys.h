#pragma once

// The keys of an item's metadata (ClipItem::metadata), as they are stored in the library's
// metadata_json. Every value is text.
namespace MetadataKeys {

// A file item's path on disk, and the path a file that was copied away came from.
inline constexpr char path[] = "path";
inline constexpr char originalPath[] = "originalPath";
// The programming language code was recognised as.
inline constexpr char language[] = "language";
// The web service a link belongs to, by its case name (ServiceIdentity).
inline constexpr char service[] = "service";
// An image's size in pixels, as decimal numbers.
inline constexpr char width[] = "width";
inline constexpr char height[] = "height";
// A link page's description and site name.
inline constexpr char description[] = "description";
inline constexpr char siteName[] = "siteName";
// The width-to-height ratio of a link's preview image, "%.4f".
inline constexpr char imageAspect[] = "imageAspect";
// The path of the link's site icon in the library; empty names no file.
inline constexpr char faviconPath[] = "faviconPath";
// The mean colour of a link's preview image, "#RRGGBB".
inline constexpr char tint[] = "tint";

} // namespace MetadataKeys
