// The QApplication of the benchmarks that show windows. It is made by the
// first of them that runs, so that the others run as the renderer does, with
// no Qt at all; and it is ended by the benchmark main before main returns.
// Left to the exit handlers, it would be ended after parts of Qt it still
// refers to (its pointing devices) are gone, and the program would crash on
// its way out after every benchmark had passed.
#pragma once

class QApplication;

namespace ondulix::bench {

// The application, made on the first call, on Qt's offscreen platform unless
// QT_QPA_PLATFORM names another.
QApplication& App();

// Ends the application if one was made; App() makes a new one after this.
void EndApp();

}  // namespace ondulix::bench
