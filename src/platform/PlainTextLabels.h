#pragma once

// Labels show what they are given as text. A QLabel left to its default format (Qt::AutoText)
// renders a text that looks like markup as rich text, and the labels of these screens show
// names, codes and messages from the back office, a scanner or a device: a customer named
// "<img src=…>" must read as those characters, and load nothing. Once installed, every label
// of the application that no code gave a format of its own becomes plain text when it is first
// polished, before it is shown. A label meant to show markup says so with Qt::RichText.
//
// Every screen installs it as it is made (ViewController); calling it again does nothing.
namespace PlainTextLabels {
void install();
}
