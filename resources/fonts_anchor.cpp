// Gives the font resource library a translation unit of its own.
namespace tovinel_fonts_anchor {
int anchor = 0;
}
