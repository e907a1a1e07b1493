// Hooks that exist only in a fuzz build (VELMORA_FUZZING): the run's ending hands control back
// to the harness instead of ending the process, and the renderer's file-local state can be
// emptied between inputs. The normal build declares nothing here.
#ifndef VELMORA_DRIVER_FUZZING_H_
#define VELMORA_DRIVER_FUZZING_H_

#ifdef VELMORA_FUZZING

/// Thrown by fatalError and printUsage where the normal build exits; caught only by the harness.
struct RunEnded {
  int status;
};

/// Forgets the files the renderer had open when a run ended inside a content or include file.
void resetRenderChain();

#endif  // VELMORA_FUZZING

#endif  // VELMORA_DRIVER_FUZZING_H_
