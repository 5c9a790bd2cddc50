#pragma once

// What the preview card shows: nothing, the card beside the list, or the large card over it.
enum class PreviewPresentation { closed, side, expanded };
