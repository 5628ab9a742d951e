object FuzzForm: TFuzzForm
  object PickChar1: TPickChar
    Caption = @
  end
end
