#pragma once

class QTextLayout;

namespace TextLines {

// Breaks `layout`'s text into lines `width` wide, stacked from the top with `spacing` below each; with
// `stopAfter` above 0, stops once it has made one line more than that (enough to know the text is
// longer). Returns the height laid out, each line's spacing included.
double stack(QTextLayout& layout, double width, double spacing = 0, int stopAfter = 0);

} // namespace TextLines
