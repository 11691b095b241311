#pragma once
// Library mode 2 of the handset library: the functions its mode-2 seam
// (XRal_LibraryModes.h) calls, registered when this client is loaded and
// again by any call below.
//   createDiag_FTM   a Diag_FTM_WENK_V2 for the port;
//   connect          its StartDiagService;
//   getService       Wenk::GetService;
//   listPorts        the service's GetAvailablePhonesPortList;
//   releaseService   Wenk::ReleaseService.

void XRal_RegisterWenkLibraryMode();
