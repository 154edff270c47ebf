// The result file "rota.in": opened, given its one record, cut, closed.
#pragma once

namespace anglerot::text {

// Statements 127, 128 and 129 as one sequence: open (creating it when missing,
// never truncating on open), write the record holding `degrees`, cut the file
// after it, close. Every refusal ends the run with the run-time failure.
void write_result_file(float degrees);

}  // namespace anglerot::text
