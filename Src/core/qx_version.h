// The engine's version text: the caption of message boxes until the main
// window exists, and the start of the main window's title.
#ifndef QX_VERSION_H
#define QX_VERSION_H

#define QX_VERSION_NUMBER "1.9.0-beta3"
#define QX_VERSION_TEXT "Quellmar " QX_VERSION_NUMBER

// The executable's version, as the start-up and `version` show it.
#define QX_EXECUTABLE_VERSION "Version " QX_VERSION_NUMBER " Oct 16 2005 (QRL)"

#endif
