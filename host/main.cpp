/*
 * Entry point: passes the command line to tindral::run and returns its exit code.
 */
#include "platform/app.h"

int main(int argc, char** argv) { return tindral::run(argc, argv); }
