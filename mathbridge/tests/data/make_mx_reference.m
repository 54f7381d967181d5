% Writes mx_reference.txt: storage orders, character matrices and rounding cases as GNU Octave gives them.
% Run once by hand from this folder (octave --no-gui --eval make_mx_reference); the tests need no Octave.
function make_mx_reference()
  f = fopen('mx_reference.txt', 'w');
  fprintf(f, '# Written by make_mx_reference.m with GNU Octave %s; do not edit.\n', version());
  put = @(name, v) fprintf(f, '%s: %s\n', name, lower(strtrim(sprintf(' %.17g', v))));

  % A 2-by-3-by-4 array with A(i,j,k) = 100 i + 10 j + k, in storage order.
  A = zeros(2, 3, 4);
  for i = 1:2, for j = 1:3, for k = 1:4, A(i, j, k) = 100 * i + 10 * j + k; end, end, end
  put('cube_dims', size(A));
  put('cube_storage', A(:)');
  M = [1 2 3; 4 5 6];
  put('matrix_dims', size(M));
  put('matrix_storage', M(:)');
  put('matrix_transposed_storage', M'(:)');
  % Short rows of a character matrix are padded with blanks; elements are the text's bytes.
  C = char({'ab', 'abcd'});
  put('char_dims', size(C));
  put('char_storage', double(C(:))');
  U = char({'ä', 'x€'});
  put('utf8_char_dims', size(U));
  put('utf8_char_storage', double(U(:))');
  S = 'ä€';
  put('utf8_string_dims', size(S));
  put('utf8_string_storage', double(S));
  % Sizes of ones and zeros: one size n gives n-by-n; a trailing size of 1 is dropped.
  put('ones_3_dims', size(ones(3)));
  put('zeros_2_3_1_dims', size(zeros(2, 3, 1)));
  put('zeros_2_1_3_dims', size(zeros(2, 1, 3)));
  % Rounding to 32-bit integers: nearest, ties to even; NaN gives 0; beyond the range the nearest end.
  x = [0.5 1.5 2.5 -0.5 -1.5 2.4999 3.5 -2.5 NaN Inf -Inf 3e10 -3e10 2147483647.5 -2147483648.5 2147483646.5];
  r = round(x);
  ties = abs(x - fix(x)) == 0.5;
  r(ties) = 2 * round(x(ties) / 2);
  put('round_input', x);
  put('round_expected', double(int32(r)));
  % Booleans: true exactly above 0.5.
  b = [0.5 0.51 NaN -1 1 Inf];
  put('bool_input', b);
  put('bool_expected', double(b > 0.5));
  fclose(f);
end
