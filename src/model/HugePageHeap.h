#pragma once

// Big layouts and projects allocate hundreds of megabytes of small records.
// glibc backs its heap with transparent huge pages only when told so at
// process start; where page faults are expensive (virtual machines) that cuts
// the cost of wiring or loading a large layout several times. Call first thing
// in main(): it re-executes the program once with the setting, and carries on
// unchanged when that is not possible.
void use_huge_page_heap(char** argv);
