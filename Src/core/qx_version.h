// The engine's version text: the caption of message boxes until the main
// window exists, and the start of the main window's title.
#ifndef QX_VERSION_H
#define QX_VERSION_H

#define QX_VERSION_TEXT "Quellmar 1.9.0-beta3"

#endif
