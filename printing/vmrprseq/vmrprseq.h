// The print-sequence writer: the main application's only way of producing printed output.
// A caller begins a file with QPRCREATEHEADER (or QPROPENSEQUENCE), calls one procedure per
// command in the order the commands are to stand in the file, and ends it with QPRENDDOCUMENT.
// The file layout is described at the top of vmrprseq.cpp.
//
// Every command is built completely before its one write, so a value that cannot be encoded
// (an integer below 0, a string of more than 32767 bytes) raises its run-time error with
// nothing of the command in the file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// --- encoders: they write nothing
// 2 bytes, high byte first; a negative value is run-time error 5.
std::string QPRMKI(int16_t value);
// 1 byte: the value.
std::string QPRCHR(uint8_t value);
// QPRMKI of the byte count, then the bytes; more than 32767 bytes is run-time error 6.
std::string QPRBINPRINT(std::string_view text);

// --- beginning and ending a file
// Replaces any file of that name with a new sequence holding only the 10-byte header.
void QPRCREATEHEADER(std::string_view file_name);
// Appends EndDocument and closes the open sequence.
void QPRENDDOCUMENT();
// Gives up the open sequence after a command raised its error: closes the file as it stands,
// without EndDocument, so that a caller who goes on is not left with the file held open.
// Nothing happens when no sequence is open.
void QPRABORTDOCUMENT();
// QPRCREATEHEADER, then the document name, printer port, paper size and paper type.
void QPROPENSEQUENCE(std::string_view file_name, std::string_view document_name, int16_t port,
                     int16_t paper_size, int16_t paper_type);

// --- commands: each appends its opcode and operands to the open sequence with one write
void QPRSETDOCUMENTNAME(std::string_view name);
void QPRSETPRINTERPORT(int16_t port);
void QPRSETPAPERSIZE(int16_t paper_code);
void QPRSETPAPERTYPE(int16_t orientation);
void QPRSETWIDTHPAPERSIZE(int16_t columns, int16_t rows);
void QPRSETVIRTIALPIXELS(int16_t across, int16_t down);
void QPRSETMERGINE(int16_t left, int16_t right, int16_t top, int16_t bottom);
void QPRPAGESTART();
void QPRPAGEEND();
void QPRLOCATE(int16_t column, int16_t row);
void QPRPUTSTR(std::string_view text);
void QPRPUTSTRRATE(std::string_view text);
void QPRPUTSTRMATRIX(std::string_view text);
void QPREXTLOCATE(int16_t x, int16_t y);
void QPRSETRGBCOLOR(uint8_t red, uint8_t green, uint8_t blue);
void QPRSETFONTSIZE(uint8_t step);
void QPRSETFONTNAME(std::string_view name);
void QPRSETFONTSTYLE(uint8_t bits);
void QPRLINE(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void QPRCIRCLE(int16_t x, int16_t y, int16_t radius, int16_t a, int16_t b, int16_t c);
void QPRDRAWBITMAP(int16_t x, int16_t y, int16_t d, std::string_view file);
void QPRSTRETCHBITMAP(int16_t x1, int16_t y1, int16_t x2, int16_t y2, std::string_view file);
void QPRSETLINESTYLE(uint8_t style);
void QPRSETDRAWSTYLE(uint8_t style);
void QPRSETDRAWWIDTH(uint8_t width);
void QPRSETFILLSTYLE(uint8_t style);
void QPRVIRTIALDPI(uint8_t on);
void QPRSETCOPYRIGHTBMP(std::string_view file);
