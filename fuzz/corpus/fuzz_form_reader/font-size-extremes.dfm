object FuzzForm: TFuzzForm
  Font.Size = -2147483648
  Font.Height = -2147483648
end
