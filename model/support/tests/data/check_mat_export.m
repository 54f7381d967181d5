% Checks the MAT export's golden file with GNU Octave's load (run by hand beside the file):
%   octave --no-gui --quiet check_mat_export.m
% The file holds ten readings of three values of three samples (see MatExportTest.cpp).
s = load('matexport.golden.mat');
assert(isequal(sort(fieldnames(s))', sort({'SampleNames', 'Fluorescence', 'Temperature', 'SampleNos', 'Programs', 'Cycles'})));
assert(isequal(size(s.Fluorescence), [10 3]));
r = (0:9)';
assert(isequal(s.Fluorescence, 100 * r + (0:2)));
assert(isequal(s.Temperature(:), 50 + r / 2));
assert(isequal(s.SampleNos(:), mod(r, 4) + 1));
assert(isequal(s.Programs(:), 1 + floor(r / 8)));
assert(isequal(s.Cycles(:), r + 1));
assert(isequal(cellstr(s.SampleNames), {'A1'; 'Standard 2'; 'NTC'}));
disp('matexport.golden.mat: ok');
